#pragma once
#include <string>

#include "CrawlView.h"

// What the capture worker uses of the main window beyond what a crawl uses: the
// address box (read line by line while the capture runs), the idle look, the
// elapsed-time timer and the end-of-capture notice. Called from the worker thread.
class CCaptureView : public CCrawlView {
public:
    // The address box as it is now.
    virtual int AddressLineCount() = 0;
    virtual std::string AddressLine(int nLine) = 0;

    // Animation state 4: the idle picture shows, the three others hide.
    virtual void ShowIdle() = 0;
    // Timer 1 (elapsed time) stops.
    virtual void StopElapsedTimer() = 0;
    // The worker's last call on the window; the capture has ended.
    virtual void EndOfCapture() = 0;
};
