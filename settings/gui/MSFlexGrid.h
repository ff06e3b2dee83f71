#pragma once
#include <QString>
#include <QTableView>

#include <functional>
#include <vector>

class CGridModel;

// A grid with a fixed header row and a fixed first column, driven the way the program
// drives it: rows and columns count from 0, row 0 being the header row; TextMatrix for
// any cell; Clear that empties every cell but keeps the size; Click and DblClick events
// with RowSel the row clicked. The cells live in a model, so that a grid of 100,000 rows
// stays quick: only the rows in view are drawn.
//
// A growing grid (the log) starts with its header row alone and gets the rows its cells
// are written into. While its last row is in view it keeps the newest rows in view, as
// the grid grows and as it is resized; scrolled up by the user, it stays where it is.
class CMSFlexGrid : public QTableView {
    Q_OBJECT
public:
    enum class Growth { Fixed, Growing };
    CMSFlexGrid(int nRows, int nCols, QWidget* parent = nullptr, Growth growth = Growth::Fixed);
    ~CMSFlexGrid() override;

    int Rows() const;
    int Cols() const;
    int RowSel() const { return m_nRowSel; }
    void SetColWidth(int nCol, int nTwips);
    QString TextMatrix(int nRow, int nCol) const;
    // Outside the grid nothing is written; a growing grid first grows to hold the row.
    void SetTextMatrix(int nRow, int nCol, const QString& text);
    // A growing grid gets rows up to nRows - 1 at once (many rows written together).
    void GrowTo(int nRows);
    // Empties every cell, headers included. A growing grid is left with its header row.
    void Clear();
    // Scrolls the row into view.
    void ShowRow(int nRow);
    QModelIndex IndexOf(int nRow, int nCol) const;

    // How a column's cells are shown (the text kept stays as written), and the tooltip
    // of a cell. Empty functions show the text itself and no tooltip.
    void SetDisplay(int nCol, std::function<QString(const QString&)> display);
    void SetToolTip(std::function<QString(int nRow, int nCol)> toolTip);
    // Columns that share the width the others leave, in proportion to their set
    // widths; each keeps at least its set width.
    void SetStretchColumns(std::vector<int> columns);

signals:
    void Click();
    void DblClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Stretch();

    CGridModel* m_pModel;
    const bool m_bGrowing;
    int m_nRowSel = 0;
    std::vector<int> m_stretch;
    std::vector<int> m_setWidths;  // pixels, as set or last dragged by the user
    bool m_bStretching = false;
    bool m_bFollow = true;  // a growing grid keeps its newest rows in view
};
