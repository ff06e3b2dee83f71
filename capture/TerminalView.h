#pragma once
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "CaptureView.h"

// The window of a capture run in a terminal. Each results-grid row is printed once the
// crawl has recorded its fetch, its six columns separated by tabs; several rows may be
// under way at once, and they end in the order they began. At the end, the rows a stop
// cut short, then "Terminated" and the three counters. A live one-line status (address,
// files, bytes, elapsed time) goes to `status` when one is given.
class CTerminalView : public CCaptureView {
public:
    // rows: print the grid rows (false: only the end). status: nullptr for none.
    CTerminalView(std::vector<std::string> addressLines, std::FILE* out, bool bRows, std::FILE* status,
                  std::time_t timeStart);

    int AddressLineCount() override;
    std::string AddressLine(int nLine) override;

    void SetCell(int nRow, int nCol, const std::string& text) override;
    void ClearGrid() override;
    void SetTopRow(int) override {}
    void SetProgress(float) override {}
    void SetCounter(Counter which, int64_t nValue) override;
    void EndRow(int nRow) override;

    void ShowIdle() override {}
    void StopElapsedTimer() override {}
    void EndOfCapture() override;

private:
    static constexpr int kColumns = 6;
    using Cells = std::array<std::string, kColumns>;

    void PrintRow(const Cells& cells);
    void ShowStatus(const Cells& cells);
    void ClearStatus();

    std::vector<std::string> m_lines;
    std::FILE* m_out;
    bool m_bRows;
    std::FILE* m_status;
    std::time_t m_timeStart;

    std::vector<std::pair<int, Cells>> m_rows;  // rows under way, in the order they began
    int64_t m_counts[3] = {0, 0, 0};
    bool m_bStatusShown = false;
    std::chrono::steady_clock::time_point m_lastStatus;
};
