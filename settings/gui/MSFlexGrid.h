#pragma once
#include <QTableWidget>

// A grid with a fixed header row and a fixed first column, driven the way the program
// drives it: a current cell (Row, Col) whose Text is written, TextMatrix for any cell,
// Clear that empties every cell but keeps the size, and Click / DblClick events.
class CMSFlexGrid : public QTableWidget {
    Q_OBJECT
public:
    CMSFlexGrid(int nRows, int nCols, QWidget* parent = nullptr);

    int Rows() const { return rowCount(); }
    void SetTopRow(int nRow);
    void SetRow(int nRow) { m_nRow = nRow; }
    void SetCol(int nCol) { m_nCol = nCol; }
    void SetText(const QString& text) { SetTextMatrix(m_nRow, m_nCol, text); }
    int RowSel() const { return m_nRowSel; }
    void SetColWidth(int nCol, int nTwips);
    QString TextMatrix(int nRow, int nCol) const;
    void SetTextMatrix(int nRow, int nCol, const QString& text);
    void Clear();

signals:
    void Click();
    void DblClick();

private:
    int m_nRow = 0;
    int m_nCol = 0;
    int m_nRowSel = 0;
};
