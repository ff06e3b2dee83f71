/*
 * Converts dialog units to pixels from a font's metrics and frames dialogs in them. Frame must
 * come before Place or Named, because Place measures the font of the top-level window, which Frame
 * sets. LetGrow then turns the fixed size Frame gave into a minimum.
 */
#include "DialogUnits.h"

#include <QApplication>
#include <QFontMetrics>

CDialogUnits::CDialogUnits(const QFont& font)
{
    QFontMetrics metrics(font);
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The alphabet has 52 letters, so dividing by 26 gives twice the average width, and (+1)/2
    // halves it with rounding. An advance of 312 gives 6 pixels.
    m_nCharWidth = (metrics.horizontalAdvance(alphabet) / 26 + 1) / 2;
    m_nCharHeight = metrics.height();
}

int CDialogUnits::X(int nUnits) const
{
    // The result is rounded to nearest: with a width of 6, X(100) = (600 + 2) / 4 = 150 pixels.
    return (nUnits * m_nCharWidth + 2) / 4;
}

int CDialogUnits::Y(int nUnits) const
{
    // With a height of 13, Y(8) = (104 + 4) / 8 = 13, so eight units make one line.
    return (nUnits * m_nCharHeight + 4) / 8;
}

QRect CDialogUnits::Rect(int x, int y, int width, int height) const
{
    return QRect(X(x), Y(y), X(width), Y(height));
}

QFont CDialogUnits::DialogFont()
{
    QFont font = QApplication::font();
    font.setPointSize(8);
    return font;
}

void CDialogUnits::Place(QWidget* widget, int x, int y, int width, int height)
{
    widget->setGeometry(CDialogUnits(widget->window()->font()).Rect(x, y, width, height));
}

void CDialogUnits::Frame(QWidget* dialog, const QString& title, int width, int height)
{
    dialog->setFont(DialogFont());
    dialog->setWindowTitle(title);
    const CDialogUnits units(dialog->font());
    dialog->setFixedSize(units.X(width), units.Y(height));
}

void CDialogUnits::LetGrow(QWidget* dialog)
{
    dialog->setMinimumSize(dialog->size());
    // setFixedSize set both bounds, so the maximum must be lifted as well.
    dialog->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}
