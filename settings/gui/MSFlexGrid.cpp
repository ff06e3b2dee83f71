#include "MSFlexGrid.h"

#include <QHeaderView>

CMSFlexGrid::CMSFlexGrid(int nRows, int nCols, QWidget* parent) : QTableWidget(nRows, nCols, parent)
{
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    // Tab enters the grid once and leaves it with the next Tab.
    setTabKeyNavigation(false);
    // Row 0 is the fixed header row: its texts show in the header, which stays in view
    // and whose column edges the user can drag.
    setHorizontalHeaderLabels(QStringList(nCols, QString()));
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    setRowHidden(0, true);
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
        if (nCol == 0) {  // the fixed column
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
