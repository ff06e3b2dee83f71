#pragma once
#include <QTimer>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "CaptureView.h"
#include "CaptureWindow.h"

// The main window as the capture worker sees it. The worker's calls never touch a
// widget: they note what is to change, and a timer on the window's thread applies it.
// Each kind of update keeps only its latest value (per grid cell, progress, counter,
// figures), so what waits is what the capture did since the last 50 ms.
class CWindowView : public CCaptureView {
public:
    CWindowView(CCaptureWindow& window, int nGridCols);

    // Worker side: any thread.
    void SetCell(int nRow, int nCol, const std::string& text) override;
    void SetProgress(float fValue) override;
    void SetCounter(Counter which, int64_t nValue) override;
    void ShowFigures(const CCaptureFigures& figures) override;
    int AddressLineCount() override;
    std::string AddressLine(int nLine) override;
    void ShowIdle() override;
    void StopElapsedTimer() override;
    void EndOfCapture() override;

    // Window side: the window's thread only.
    // The address box's text ('\n' between lines), kept for the worker to read.
    void SetAddressText(std::string text);
    // A capture starts: its updates are applied from now on.
    void StartFlushing();
    // Applies what the worker noted; after its EndOfCapture, runs the window's.
    void Flush();
    // Nothing the worker does reaches the window any more.
    void Detach();
    // The worker has made its last call on the window.
    bool HasEnded() const { return m_bEnded; }

    // While one lives, what the worker does waits: the end of a capture must not show
    // under a question (stop it and quit?) that it makes stale. Window's thread only.
    class CPause {
    public:
        explicit CPause(CWindowView& view);
        ~CPause();
        CPause(const CPause&) = delete;
        CPause& operator=(const CPause&) = delete;

    private:
        CWindowView& m_view;
        const bool m_bWasFlushing;
    };

    static constexpr int kFlushIntervalMs = 50;

private:
    struct Pending {
        CCaptureWindow::Cells cells;
        std::optional<float> progress;
        std::optional<int64_t> counters[3];
        std::optional<CCaptureFigures> figures;
        bool bShowIdle = false;
        bool bStopTimer = false;
        bool bEnd = false;
    };

    CCaptureWindow& m_window;
    const int m_nGridCols;
    QTimer m_flushTimer;

    std::mutex m_mutex;  // guards everything below
    Pending m_pending;
    bool m_bDetached = false;
    std::string m_strAddressText;
    std::atomic<bool> m_bEnded{false};
};
