#include "CrawlView.h"

int SetGridCell(CCrawlView& view, std::string_view text, Column column, int nRow)
{
    if (nRow >= 198) {
        nRow = 1;
        view.ClearGrid();
    }
    view.SetCell(nRow, static_cast<int>(column), std::string(text));
    if (nRow > 8)
        view.SetTopRow(nRow - 7);
    return nRow;
}
