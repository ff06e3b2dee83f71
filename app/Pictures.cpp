/*
 * Draws the program's pictures with QPainter on a transparent square. The four capture frames are
 * drawn at a fixed 48 pixels without antialiasing; the icon scales the same 48-unit drawing to any
 * size. Globe, folder, page, track and arrow are drawn by separate helpers that share one painter,
 * so each sets its own pen and brush first.
 */
#include "Pictures.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

// The classic 16-colour palette, so the pictures stay flat and sharp.
const QColor kBlack(0, 0, 0);
const QColor kNavy(0, 0, 128);
const QColor kBlue(0, 0, 255);
const QColor kTeal(0, 128, 128);
const QColor kCyan(0, 255, 255);
const QColor kGreen(0, 128, 0);
const QColor kLime(0, 255, 0);
const QColor kOlive(128, 128, 0);
const QColor kYellow(255, 255, 0);
const QColor kGray(128, 128, 128);
const QColor kWhite(255, 255, 255);

// Everything is drawn on a 48-unit square and scaled to the size asked for.
void DrawGlobe(QPainter& p, QPointF centre, qreal r)
{
    p.setPen(QPen(kNavy, 1.5));
    p.setBrush(kBlue);
    p.drawEllipse(centre, r, r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kCyan, 1.2));
    // A narrower ellipse of full height reads as a meridian.
    p.drawEllipse(centre, r * 0.45, r);  // a meridian
    p.drawLine(QPointF(centre.x(), centre.y() - r), QPointF(centre.x(), centre.y() + r));
    p.drawLine(QPointF(centre.x() - r, centre.y()), QPointF(centre.x() + r, centre.y()));
    // (0.87r, 0.5r) lies on the rim, since 0.87² + 0.5² ≈ 1, so both parallels end at the circle.
    p.drawLine(QPointF(centre.x() - r * 0.87, centre.y() - r * 0.5), QPointF(centre.x() + r * 0.87, centre.y() - r * 0.5));
    p.drawLine(QPointF(centre.x() - r * 0.87, centre.y() + r * 0.5), QPointF(centre.x() + r * 0.87, centre.y() + r * 0.5));
    // The rim is drawn again last, so the cyan lines end under it.
    p.setPen(QPen(kNavy, 1.5));
    p.drawEllipse(centre, r, r);
}

void DrawFolder(QPainter& p, QRectF box)
{
    p.setPen(QPen(kOlive, 1.5));
    p.setBrush(kYellow);
    QPainterPath tab;
    // An open path: the tab starts 3 below the top, rises between 40% and 50% of the width, and
    // comes down 2 short of the right edge.
    tab.moveTo(box.left(), box.top() + 3);
    tab.lineTo(box.left() + box.width() * 0.4, box.top() + 3);
    tab.lineTo(box.left() + box.width() * 0.5, box.top());
    tab.lineTo(box.right() - 2, box.top());
    tab.lineTo(box.right() - 2, box.top() + 4);
    p.drawPath(tab);
    // The body starts 4 below the top, where the tab's right end comes down.
    p.drawRect(QRectF(box.left(), box.top() + 4, box.width(), box.height() - 4));
}

void DrawPage(QPainter& p, QPointF topLeft)
{
    p.setPen(QPen(kBlack, 1));
    p.setBrush(kWhite);
    // A 10 by 12 sheet with three teal lines at 3, 6 and 9 below its top.
    p.drawRect(QRectF(topLeft, QSizeF(10, 12)));
    p.setPen(QPen(kTeal, 1));
    for (int line = 0; line < 3; ++line)
        p.drawLine(topLeft + QPointF(2, 3 + 3 * line), topLeft + QPointF(8, 3 + 3 * line));
}

void DrawTrack(QPainter& p)
{
    p.setPen(QPen(kGray, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    QPainterPath arc;
    // Fixed coordinates of the 48-unit square: a dotted curve from the globe's side down toward
    // the folder.
    arc.moveTo(26, 12);
    arc.quadTo(40, 12, 36, 30);
    p.drawPath(arc);
}

void DrawArrow(QPainter& p)
{
    p.setPen(QPen(kGreen, 1));
    p.setBrush(kLime);
    QPainterPath arrow;
    // An arrow pointing down, its tip at (33, 33) above the folder.
    arrow.moveTo(30, 20);
    arrow.lineTo(36, 20);
    arrow.lineTo(36, 26);
    arrow.lineTo(40, 26);
    arrow.lineTo(33, 33);
    arrow.lineTo(26, 26);
    arrow.lineTo(30, 26);
    arrow.closeSubpath();
    p.drawPath(arrow);
}

QImage Canvas(int nSize)
{
    // ARGB32 filled transparent, so only the drawn shapes show around the picture.
    QImage image(nSize, nSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

QPixmap CapturePicture(CaptureFrame frame)
{
    // No scaling here: the helpers' absolute coordinates fill the 48-pixel canvas exactly.
    QImage image = Canvas(48);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);  // flat: only the palette's colours
    DrawGlobe(p, QPointF(15, 15), 12);
    DrawFolder(p, QRectF(24, 32, 21, 13));
    // The track shows in every frame but Idle.
    if (frame != CaptureFrame::Idle)
        DrawTrack(p);
    switch (frame) {
    case CaptureFrame::Start:
        DrawPage(p, QPointF(20, 5));
        break;
    case CaptureFrame::AnimA:
        DrawPage(p, QPointF(32, 10));
        break;
    case CaptureFrame::AnimB:
        DrawPage(p, QPointF(30, 23));
        break;
    case CaptureFrame::Idle:
        break;
    }
    // Painting is ended before the image is converted.
    p.end();
    return QPixmap::fromImage(image);
}

QPixmap AppIconPixmap(int nSize)
{
    QImage image = Canvas(nSize);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Maps the 48 units onto nSize pixels: at 16 the factor is 1/3, so the globe's radius of 14
    // becomes about 4.7 pixels.
    p.scale(nSize / 48.0, nSize / 48.0);
    DrawGlobe(p, QPointF(17, 16), 14);
    DrawFolder(p, QRectF(20, 32, 26, 14));
    DrawArrow(p);
    p.end();
    return QPixmap::fromImage(image);
}

QIcon AppIcon()
{
    QIcon icon;
    // Four sizes, so each place the icon is shown can take the nearest.
    for (int nSize : {16, 32, 48, 64})
        icon.addPixmap(AppIconPixmap(nSize));
    return icon;
}
