#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The three counters of the main window: files saved, unresolved links, bytes on disk.
enum class Counter { Files, Unresolved, Volume };

// Where the whole capture stands, as each fetch is recorded: every address planned so
// far (the frontier), the files written, the addresses that gave no file (not found,
// refused, filtered, outside the site, ...), the bytes written and the transfers under
// way (asked for, on a connection or waiting for one). Counted over every start
// address of the capture.
struct CCaptureFigures {
    int64_t nPlanned = 0;
    int64_t nSaved = 0;
    int64_t nNotSaved = 0;
    int64_t nBytes = 0;
    int64_t nUnderWay = 0;
};

// What a crawl sees of the main window: the results grid, the progress bar and the
// counter boxes. The crawl calls it from the worker thread; an implementation that
// shows a real window must carry the updates to its own thread. Calls arrive in the
// order the crawl makes them and must be shown in that order (coalescing allowed).
class CCrawlView {
public:
    virtual ~CCrawlView() = default;

    // Row, Col and Text of the grid in one call: the cell shows the text at once. Rows
    // are numbered from 1 on and only grow: the grid keeps every row of a capture.
    virtual void SetCell(int nRow, int nCol, const std::string& text) = 0;
    // 10, 20 ... 100 while a file is read; 0.1 at the end of a capture.
    virtual void SetProgress(float fValue) = 0;
    // The new value of one counter, shown as decimal text.
    virtual void SetCounter(Counter which, int64_t nValue) = 0;
    // Nothing more will be written into the row: its fetch is recorded. Several rows
    // may be under way at once; each ends in the order the rows were started.
    virtual void EndRow(int /*nRow*/) {}
    // The capture's figures after a fetch was recorded.
    virtual void ShowFigures(const CCaptureFigures& /*figures*/) {}
};

// The columns of the results grid.
enum class Column { Server, Name, Statement, Size, Saved, LocalPath };

// The one way in which the crawl writes into the grid. Returns the row written.
int SetGridCell(CCrawlView& view, std::string_view text, Column column, int nRow);
