/*
 * Records what a crawl shows instead of drawing it. SetCell stores cells by row and column and
 * logs each call, and EndRow logs the row end and then runs onEndRow, which StopAfterRows uses to
 * stop a crawl. Cell and Row read the cells back, treating missing ones as empty.
 */
#pragma once
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CrawlView.h"

// A window that keeps every cell, every call in order, and the counters.
class CRecordingView : public CCrawlView {
public:
    void SetCell(int nRow, int nCol, const std::string& text) override
    {
        // A later write to the same cell replaces the stored text, but calls keeps every write.
        cells[{nRow, nCol}] = text;
        calls.push_back("cell " + std::to_string(nRow) + "," + std::to_string(nCol) + " " + text);
    }
    void SetProgress(float fValue) override { progress.push_back(fValue); }
    void SetCounter(Counter which, int64_t nValue) override { counters[which] = nValue; }
    void EndRow(int nRow) override
    {
        calls.push_back("end " + std::to_string(nRow));
        // onEndRow stays empty unless a test sets it.
        if (onEndRow)
            onEndRow();
    }
    void ShowFigures(const CCaptureFigures& shown) override { figures.push_back(shown); }

    std::string Cell(int nRow, int nCol) const
    {
        auto it = cells.find({nRow, nCol});
        return it == cells.end() ? std::string() : it->second;
    }
    // Columns 0 to 5 of a row, joined by " | ".
    std::string Row(int nRow) const
    {
        std::string row;
        // A row with no cells set reads " |  |  |  |  | ", which RowSet skips.
        for (int col = 0; col < 6; ++col)
            row += (col ? " | " : "") + Cell(nRow, col);
        return row;
    }

    std::map<std::pair<int, int>, std::string> cells;
    std::vector<std::string> calls;
    std::vector<float> progress;
    std::map<Counter, int64_t> counters;
    std::function<void()> onEndRow;  // told when a row ends
    std::vector<CCaptureFigures> figures;
};
