/*
 * Stores each control's designed rectangle at Add. Each Apply recomputes all edges from those
 * stored rectangles, so repeated resizes never pile up rounding.
 */
#include "Anchors.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

void CAnchors::Add(QWidget* widget, Share share)
{
    m_entries.push_back({widget, widget->geometry(), share});
}

void CAnchors::Apply(QSize extra) const
{
    // A window smaller than its smallest size counts as no extra room, so its controls keep their
    // designed places.
    const int dx = std::max(extra.width(), 0);
    const int dy = std::max(extra.height(), 0);
    // For example, a right edge at 200 with share 1 and 50 extra pixels moves to 250, while share
    // 0.5 with 51 pixels adds lround(25.5) = 26.
    auto moved = [](int edge, double share, int room) { return edge + static_cast<int>(std::lround(share * room)); };
    for (const Entry& e : m_entries) {
        const int left = moved(e.rect.x(), e.share.left, dx);
        const int top = moved(e.rect.y(), e.share.top, dy);
        const int right = moved(e.rect.x() + e.rect.width(), e.share.right, dx);
        const int bottom = moved(e.rect.y() + e.rect.height(), e.share.bottom, dy);
        e.widget->setGeometry(left, top, right - left, bottom - top);
    }
}
