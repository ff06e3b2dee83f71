#pragma once
#include <QFont>
#include <QRect>
#include <QWidget>

// Windows are laid out in dialog units of their font, so they look as designed:
// one horizontal unit is a quarter of the font's average character width, one
// vertical unit an eighth of its height.
class CDialogUnits {
public:
    explicit CDialogUnits(const QFont& font);

    int X(int nUnits) const;
    int Y(int nUnits) const;
    QRect Rect(int x, int y, int width, int height) const;

    // The font every dialog of the program uses (8 points).
    static QFont DialogFont();

    // Gives the widget the rectangle, in the units of its top-level window's font.
    static void Place(QWidget* widget, int x, int y, int width, int height);

    // Gives a dialog the program's font, its title and its fixed size in dialog units.
    static void Frame(QWidget* dialog, const QString& title, int width, int height);
    // Lets a framed dialog grow: its designed size becomes its smallest.
    static void LetGrow(QWidget* dialog);

    // Names the control after the member that holds it (tests find it by that name)
    // and gives it its place.
    template <typename W>
    static W* Named(W* widget, const char* name, int x, int y, int width, int height)
    {
        widget->setObjectName(QString::fromLatin1(name));
        Place(widget, x, y, width, height);
        return widget;
    }

private:
    int m_nCharWidth;
    int m_nCharHeight;
};
