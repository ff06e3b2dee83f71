#include "CrawlView.h"

int SetGridCell(CCrawlView& view, std::string_view text, int nCol, int nRow)
{
    view.SetCell(nRow, nCol, std::string(text));
    return nRow;
}
