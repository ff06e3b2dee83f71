#pragma once
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "CaptureView.h"

// The window of a capture run in a terminal. Each results-grid row is printed once the
// crawl has recorded its fetch, its six columns separated by tabs; several rows may be
// under way at once, and they end in the order they began. At the end, the rows a stop
// cut short, then "Terminated" and the three counters.
//
// The capture's figures (files saved and planned, not saved, bytes, rate, transfers
// running) go to `figures` when one is given: on a terminal as one status line redrawn
// in place, with the file being fetched; elsewhere (a pipe, a file) as a plain line
// with the elapsed time every kLinesInterval.
class CTerminalView : public CCaptureView {
public:
    enum class FiguresStyle { StatusLine, Lines };

    // bRows: print the grid rows (false: only the end). figures: nullptr for none.
    CTerminalView(std::vector<std::string> addressLines, std::FILE* out, bool bRows, std::FILE* figures,
                  FiguresStyle style, std::time_t timeStart);

    int AddressLineCount() override;
    std::string AddressLine(int nLine) override;

    void SetCell(int nRow, int nCol, const std::string& text) override;
    void SetProgress(float) override {}
    void SetCounter(Counter which, int64_t nValue) override;
    void EndRow(int nRow) override;
    void ShowFigures(const CCaptureFigures& figures) override;

    void ShowIdle() override {}
    void StopElapsedTimer() override {}
    void EndOfCapture() override;

    static constexpr std::chrono::milliseconds kStatusInterval{100};
    static constexpr std::chrono::seconds kLinesInterval{5};

private:
    static constexpr int kColumns = 6;
    using Cells = std::array<std::string, kColumns>;

    void PrintRow(const Cells& cells);
    void ShowStatus();
    void ClearStatus();

    std::vector<std::string> m_lines;
    std::FILE* m_out;
    bool m_bRows;
    std::FILE* m_figuresOut;
    FiguresStyle m_style;
    std::time_t m_timeStart;
    std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();

    // Rows under way, in the order they began: they end mostly from the front.
    std::deque<std::pair<int, Cells>> m_rows;
    std::string m_strFetching;                  // server and name of the last fetch begun
    int64_t m_counts[3] = {0, 0, 0};
    CCaptureFigures m_figures;
    bool m_bStatusShown = false;
    std::chrono::steady_clock::time_point m_lastShown = m_started;
};
