#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "CrawlView.h"

// What the capture worker's updates do to the main window, as CWindowView applies them
// on the window's thread. The main window implements it; the view needs nothing else of
// the window, and the tests give the view a recording of their own.
class CCaptureWindow {
public:
    // Cells of the log by (row, column), rows from 1; the log grows to hold them.
    using Cells = std::map<std::pair<int, int>, std::string>;

    virtual ~CCaptureWindow() = default;
    virtual void ShowCells(const Cells& cells) = 0;
    virtual void ShowFileProgress(float fValue) = 0;
    virtual void ShowCounter(Counter which, int64_t nValue) = 0;
    virtual void ShowFigures(const CCaptureFigures& figures) = 0;
    virtual void ShowIdlePicture() = 0;
    virtual void StopElapsedTimer() = 0;
    // The worker's last call: the capture has ended.
    virtual void EndOfCapture() = 0;
};
