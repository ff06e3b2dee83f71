#pragma once
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "CaptureView.h"

// The window of a capture run in a terminal. Each results-grid row is printed once it
// is finished (the crawl has started the next one), its six columns separated by
// tabs; at the end "Terminated" and the three counters. A live one-line status
// (address, files, bytes, elapsed time) goes to `status` when one is given.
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

    void ShowIdle() override {}
    void StopElapsedTimer() override {}
    void EndOfCapture() override;

private:
    static constexpr int kColumns = 6;

    void FinishRow();
    void ShowStatus();
    void ClearStatus();

    std::vector<std::string> m_lines;
    std::FILE* m_out;
    bool m_bRows;
    std::FILE* m_status;
    std::time_t m_timeStart;

    int m_nRow = -1;  // the grid row being filled; -1 before the first
    std::array<std::string, kColumns> m_cells;
    int64_t m_counts[3] = {0, 0, 0};
    bool m_bStatusShown = false;
    std::chrono::steady_clock::time_point m_lastStatus;
};
