#include "MSFlexGrid.h"

#include <QHeaderView>
#include <QScrollBar>

CMSFlexGrid::CMSFlexGrid(int nRows, int nCols, QWidget* parent) : QTableWidget(nRows, nCols, parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    // Row 0 is fixed: once it has scrolled out of view, the header shows its texts.
    setHorizontalHeaderLabels(QStringList(nCols, QString()));
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setSectionsClickable(false);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int nFirstRow) { horizontalHeader()->setVisible(nFirstRow > 0); });
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int) {
        m_nRowSel = row;
        emit Click();
    });
    connect(this, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        m_nRowSel = row;
        emit DblClick();
    });
}

void CMSFlexGrid::SetTopRow(int nRow)
{
    if (nRow >= 0 && nRow < rowCount())
        scrollTo(model()->index(nRow, 0), QAbstractItemView::PositionAtTop);
}

void CMSFlexGrid::SetColWidth(int nCol, int nTwips)
{
    // 1440 twips to the inch.
    setColumnWidth(nCol, nTwips * logicalDpiX() / 1440);
}

QString CMSFlexGrid::TextMatrix(int nRow, int nCol) const
{
    const QTableWidgetItem* cell = item(nRow, nCol);
    return cell ? cell->text() : QString();
}

void CMSFlexGrid::SetTextMatrix(int nRow, int nCol, const QString& text)
{
    if (nRow < 0 || nRow >= rowCount() || nCol < 0 || nCol >= columnCount())
        return;
    QTableWidgetItem* cell = item(nRow, nCol);
    if (!cell) {
        cell = new QTableWidgetItem;
        if (nRow == 0 || nCol == 0) {  // the fixed header row and column
            cell->setBackground(palette().button());
            cell->setForeground(palette().buttonText());
        }
        setItem(nRow, nCol, cell);
    }
    cell->setText(text);
    if (nRow == 0)
        horizontalHeaderItem(nCol)->setText(text);
}

void CMSFlexGrid::Clear()
{
    clearContents();
    for (int nCol = 0; nCol < columnCount(); ++nCol)
        horizontalHeaderItem(nCol)->setText(QString());
}
