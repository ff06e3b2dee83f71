/*
 * Writes one grid cell, the column's enum value serving as its index.
 */
#include "CrawlView.h"

int SetGridCell(CCrawlView& view, std::string_view text, Column column, int nRow)
{
    view.SetCell(nRow, static_cast<int>(column), std::string(text));
    return nRow;
}
