#pragma once
#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

// Lets a window laid out at a fixed size grow. Each control keeps the rectangle it has
// when it is added as its place at the window's smallest size; in a larger window each
// of its four edges moves by its share (0 to 1) of the extra width or height. Shares
// {0, 0, 1, 0} widen a control with the window; {1, 0, 1, 0} move it along the right.
class CAnchors {
public:
    struct Share {
        double left, top, right, bottom;
    };

    void Add(QWidget* widget, Share share);
    // Places every control for a window `extra` larger than its smallest size.
    void Apply(QSize extra) const;

private:
    struct Entry {
        QWidget* widget;
        QRect rect;
        Share share;
    };
    std::vector<Entry> m_entries;
};
