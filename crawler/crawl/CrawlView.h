#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The three counters of the main window: files saved, unresolved links, bytes on disk.
enum class Counter { Files, Unresolved, Volume };

// What a crawl sees of the main window: the results grid, the progress bar and the
// counter boxes. The crawl calls it from the worker thread; an implementation that
// shows a real window must carry the updates to its own thread. Calls arrive in the
// order the crawl makes them and must be shown in that order (coalescing allowed).
class CCrawlView {
public:
    virtual ~CCrawlView() = default;

    // Row, Col and Text of the grid in one call: the cell shows the text at once.
    virtual void SetCell(int nRow, int nCol, const std::string& text) = 0;
    // Empties every cell, headers included; the grid keeps its size.
    virtual void ClearGrid() = 0;
    virtual void SetTopRow(int nRow) = 0;
    // 10, 20 ... 100 while a file is read; 0.1 at the end of a capture.
    virtual void SetProgress(float fValue) = 0;
    // The new value of one counter, shown as decimal text.
    virtual void SetCounter(Counter which, int64_t nValue) = 0;
    // Nothing more will be written into the row: its fetch is recorded. Several rows
    // may be under way at once; each ends in the order the rows were started.
    virtual void EndRow(int /*nRow*/) {}
};

// The columns of the results grid.
enum class Column { Server, Name, Statement, Size, Saved, LocalPath };

// The one way in which the crawl writes into the grid. A row number that has reached
// 198 starts again at 1 on an emptied grid; the row written is kept in view near the
// bottom. Returns the row written.
int SetGridCell(CCrawlView& view, std::string_view text, Column column, int nRow);
