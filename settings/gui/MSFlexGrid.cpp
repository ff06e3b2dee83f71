/*
 * Emulates a grid control with a fixed first row and column on a QTableView. Grid row 0 is the
 * horizontal header, and grid row r is model row r - 1. CMSFlexGrid shifts every grid coordinate
 * by that offset before calling CGridModel, which holds the texts and signals each change to the
 * view. A growing grid starts with the header row alone and adds rows as SetTextMatrix writes past
 * its end, following them down while the user stays at the bottom. Stretch widens chosen columns
 * to fill the viewport, never below their set widths.
 */
#include "MSFlexGrid.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>

// The cells below the header row: model row r is grid row r + 1.
class CGridModel : public QAbstractTableModel {
public:
    // nRows counts the header row, so the model holds nRows - 1 rows, at least 0, each of nCols
    // empty cells. There is one empty display function per column.
    CGridModel(int nRows, int nCols, QObject* parent)
        : QAbstractTableModel(parent), m_headers(static_cast<size_t>(nCols)),
          m_rows(static_cast<size_t>(std::max(nRows - 1, 0)), std::vector<QString>(static_cast<size_t>(nCols))),
          m_display(static_cast<size_t>(nCols))
    {
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_headers.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const QString& text = Cell(index.row(), index.column());
        switch (role) {
        case Qt::DisplayRole: {
            const auto& display = m_display[static_cast<size_t>(index.column())];
            // A column's display function changes only the shown text; Cell and TextMatrix still
            // return the stored text.
            return display ? display(text) : text;
        }
        case Qt::ToolTipRole:
            // The tooltip callback is given grid rows, hence the + 1.
            return m_toolTip ? QVariant(m_toolTip(index.row() + 1, index.column())) : QVariant();
        case Qt::BackgroundRole:  // the fixed column looks like the header
            return index.column() == 0 ? QVariant(m_fixedBackground) : QVariant();
        case Qt::ForegroundRole:
            return index.column() == 0 ? QVariant(m_fixedForeground) : QVariant();
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= static_cast<int>(m_headers.size()))
            return {};
        return m_headers[static_cast<size_t>(section)];
    }

    // Cell does no range check; TextMatrix and SetCell check before calling it.
    const QString& Cell(int nModelRow, int nCol) const
    {
        return m_rows[static_cast<size_t>(nModelRow)][static_cast<size_t>(nCol)];
    }

    void SetCell(int nModelRow, int nCol, const QString& text)
    {
        QString& cell = m_rows[static_cast<size_t>(nModelRow)][static_cast<size_t>(nCol)];
        // Writing the text a cell already holds returns early, so rewriting unchanged values
        // triggers no repaint.
        if (cell == text)
            return;
        cell = text;
        const QModelIndex changed = index(nModelRow, nCol);
        emit dataChanged(changed, changed, {Qt::DisplayRole});
    }

    const QString& Header(int nCol) const { return m_headers[static_cast<size_t>(nCol)]; }
    void SetHeader(int nCol, const QString& text)
    {
        m_headers[static_cast<size_t>(nCol)] = text;
        emit headerDataChanged(Qt::Horizontal, nCol, nCol);
    }

    void GrowTo(int nModelRows)
    {
        const int nOld = rowCount();
        if (nModelRows <= nOld)
            return;
        // New rows are announced by their first and last model rows: growing from 3 to 5 inserts
        // rows 3 and 4.
        beginInsertRows({}, nOld, nModelRows - 1);
        m_rows.resize(static_cast<size_t>(nModelRows), std::vector<QString>(m_headers.size()));
        endInsertRows();
    }

    void Clear(bool bRemoveRows)
    {
        // A reset is used because rows may vanish. The headers are emptied in both cases, while
        // the column count stays.
        beginResetModel();
        for (QString& header : m_headers)
            header.clear();
        if (bRemoveRows)
            m_rows.clear();
        else
            for (auto& row : m_rows)
                std::fill(row.begin(), row.end(), QString());
        endResetModel();
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    }

    std::vector<QString> m_headers;
    std::vector<std::vector<QString>> m_rows;
    std::vector<std::function<QString(const QString&)>> m_display;
    std::function<QString(int, int)> m_toolTip;
    QBrush m_fixedBackground;
    QBrush m_fixedForeground;
};

CMSFlexGrid::CMSFlexGrid(int nRows, int nCols, QWidget* parent, Growth growth)
    : QTableView(parent),
      m_pModel(new CGridModel(growth == Growth::Growing ? 1 : nRows, nCols, this)),
      m_bGrowing(growth == Growth::Growing),
      m_setWidths(static_cast<size_t>(nCols), 0)
{
    m_pModel->m_fixedBackground = palette().button();
    m_pModel->m_fixedForeground = palette().buttonText();
    setModel(m_pModel);
    verticalHeader()->hide();
    // Rows of one height: the view places any of 100,000 rows without measuring them.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every row is the font height plus 4 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    // Tab enters the grid once and leaves it with the next Tab.
    setTabKeyNavigation(false);
    // Row 0 is the fixed header row: it stays in view, and the user can drag its
    // column edges.
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    // Stretch's own setColumnWidth calls also raise sectionResized. m_bStretching makes this
    // handler skip them, so a stretched width never becomes the new minimum.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int nCol, int, int nNew) {
        if (!m_bStretching)
            m_setWidths[static_cast<size_t>(nCol)] = nNew;  // the user's width is the new smallest
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int nValue) { m_bFollow = nValue == verticalScrollBar()->maximum(); });
    connect(this, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // The clicked cell's model row plus 1 is the selected grid row.
        m_nRowSel = index.row() + 1;
        emit Click();
    });
    connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        m_nRowSel = index.row() + 1;
        emit DblClick();
    });
}

CMSFlexGrid::~CMSFlexGrid() = default;

int CMSFlexGrid::Rows() const
{
    // This count includes the header row.
    return m_pModel->rowCount() + 1;
}

int CMSFlexGrid::Cols() const
{
    return m_pModel->columnCount();
}

void CMSFlexGrid::SetColWidth(int nCol, int nTwips)
{
    if (nCol < 0 || nCol >= Cols())
        return;
    // 1440 twips to the inch.
    const int nPixels = nTwips * logicalDpiX() / 1440;
    m_setWidths[static_cast<size_t>(nCol)] = nPixels;
    setColumnWidth(nCol, nPixels);
    Stretch();
}

QString CMSFlexGrid::TextMatrix(int nRow, int nCol) const
{
    if (nRow < 0 || nRow >= Rows() || nCol < 0 || nCol >= Cols())
        return {};
    // Coordinates out of range give an empty string.
    return nRow == 0 ? m_pModel->Header(nCol) : m_pModel->Cell(nRow - 1, nCol);
}

void CMSFlexGrid::SetTextMatrix(int nRow, int nCol, const QString& text)
{
    if (nRow < 0 || nCol < 0 || nCol >= Cols())
        return;
    if (nRow == 0) {
        m_pModel->SetHeader(nCol, text);
        return;
    }
    // For a growing grid, writing row 10 first grows it to 11 rows. A fixed grid does not grow,
    // and the check below drops writes past its last row.
    GrowTo(nRow + 1);
    if (nRow < Rows())
        m_pModel->SetCell(nRow - 1, nCol, text);
}

void CMSFlexGrid::GrowTo(int nRows)
{
    // Only growing grids grow, and a smaller count never shrinks one.
    if (!m_bGrowing || nRows <= Rows())
        return;
    m_pModel->GrowTo(nRows - 1);
    if (m_bFollow)
        scrollToBottom();
}

void CMSFlexGrid::Clear()
{
    // A growing grid loses all its rows, while a fixed grid keeps its row count with every cell
    // emptied.
    m_pModel->Clear(m_bGrowing);
    scrollToTop();
    m_bFollow = true;  // the scroll bar may learn its new range only later
}

void CMSFlexGrid::ShowRow(int nRow)
{
    // The header row is always in view, so only rows from 1 are scrolled to.
    if (nRow >= 1 && nRow < Rows())
        scrollTo(IndexOf(nRow, 0));
}

QModelIndex CMSFlexGrid::IndexOf(int nRow, int nCol) const
{
    return m_pModel->index(nRow - 1, nCol);
}

void CMSFlexGrid::SetDisplay(int nCol, std::function<QString(const QString&)> display)
{
    // An out-of-range column is ignored, and an empty function brings back the stored text.
    if (nCol >= 0 && nCol < Cols())
        m_pModel->m_display[static_cast<size_t>(nCol)] = std::move(display);
}

void CMSFlexGrid::SetToolTip(std::function<QString(int nRow, int nCol)> toolTip)
{
    m_pModel->m_toolTip = std::move(toolTip);
}

void CMSFlexGrid::SetStretchColumns(std::vector<int> columns)
{
    m_stretch = std::move(columns);
    Stretch();
}

void CMSFlexGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    Stretch();
    // A resize changes the scroll range, so a view that was following is moved back to the bottom.
    if (m_bGrowing && m_bFollow)
        scrollToBottom();
}

void CMSFlexGrid::Stretch()
{
    if (m_stretch.empty())
        return;
    int nFixed = 0;
    int nStretchSet = 0;
    for (int nCol = 0; nCol < Cols(); ++nCol) {
        const bool bStretch = std::find(m_stretch.begin(), m_stretch.end(), nCol) != m_stretch.end();
        (bStretch ? nStretchSet : nFixed) += m_setWidths[static_cast<size_t>(nCol)];
    }
    // For example, with a viewport of 800, fixed columns summing 200 and stretch columns set to
    // 100 and 300, the room is 600 and the shares are 150 and 450. With a viewport of 400 the
    // shares fall below the set widths, which are kept.
    const int nRoom = viewport()->width() - nFixed;
    m_bStretching = true;
    for (int nCol : m_stretch) {
        const int nSet = m_setWidths[static_cast<size_t>(nCol)];
        // The product is taken in 64 bits so that room times width cannot overflow an int. With no
        // set width among the stretch columns the share is 0.
        const int nShare = nStretchSet > 0 ? static_cast<int>(static_cast<int64_t>(nRoom) * nSet / nStretchSet) : 0;
        setColumnWidth(nCol, std::max(nSet, nShare));
    }
    m_bStretching = false;
}
