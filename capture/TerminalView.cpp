#include "TerminalView.h"

#include <algorithm>
#include <cinttypes>
#include <iterator>

namespace {
constexpr auto kStatusInterval = std::chrono::milliseconds(100);
constexpr size_t kStatusAddressWidth = 60;
}

CTerminalView::CTerminalView(std::vector<std::string> addressLines, std::FILE* out, bool bRows, std::FILE* status,
                             std::time_t timeStart)
    : m_lines(std::move(addressLines)), m_out(out), m_bRows(bRows), m_status(status), m_timeStart(timeStart)
{
}

int CTerminalView::AddressLineCount()
{
    return static_cast<int>(m_lines.size());
}

std::string CTerminalView::AddressLine(int nLine)
{
    return nLine >= 0 && nLine < AddressLineCount() ? m_lines[static_cast<size_t>(nLine)] : std::string();
}

void CTerminalView::SetCell(int nRow, int nCol, const std::string& text)
{
    if (nCol < 0 || nCol >= kColumns)
        return;
    // A fetch begins with its server; a rejected address, with its name alone.
    auto it = std::find_if(m_rows.begin(), m_rows.end(), [nRow](const auto& row) { return row.first == nRow; });
    if (it == m_rows.end() || nCol == 0 || (nCol == 1 && !it->second[1].empty())) {
        m_rows.emplace_back(nRow, Cells{});
        it = std::prev(m_rows.end());
    }
    it->second[static_cast<size_t>(nCol)] = text;
    if (nCol == 1 && !it->second[0].empty())
        ShowStatus(it->second);  // a fetch begins: its server and name are known
}

void CTerminalView::EndRow(int nRow)
{
    auto it = std::find_if(m_rows.begin(), m_rows.end(), [nRow](const auto& row) { return row.first == nRow; });
    if (it == m_rows.end())
        return;
    PrintRow(it->second);
    m_rows.erase(it);
}

void CTerminalView::ClearGrid()
{
}

void CTerminalView::SetCounter(Counter which, int64_t nValue)
{
    m_counts[static_cast<int>(which)] = nValue;
    if (!m_rows.empty())
        ShowStatus(m_rows.back().second);
}

void CTerminalView::EndOfCapture()
{
    // Rows a stop cut short, but the worker's "Terminated" row.
    for (const auto& [nRow, cells] : m_rows)
        if (cells[1] != "Terminated")
            PrintRow(cells);
    m_rows.clear();
    ClearStatus();
    std::fprintf(m_out, "Terminated\nFiles\t%" PRId64 "\nUnresolved links\t%" PRId64 "\nVolume\t%" PRId64 "\n",
                 m_counts[0], m_counts[1], m_counts[2]);
    std::fflush(m_out);
}

void CTerminalView::PrintRow(const Cells& cells)
{
    if (!m_bRows)
        return;
    ClearStatus();
    std::string line;
    for (int i = 0; i < kColumns; ++i) {
        if (i)
            line += '\t';
        line += cells[static_cast<size_t>(i)];
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), m_out);
}

void CTerminalView::ShowStatus(const Cells& cells)
{
    if (!m_status)
        return;
    auto now = std::chrono::steady_clock::now();
    if (m_bStatusShown && now - m_lastStatus < kStatusInterval)
        return;
    m_lastStatus = now;
    std::fflush(m_out);
    // One terminal line: a long address is cut so that the line can be redrawn in place.
    std::string address = cells[0] + "  " + cells[1];
    if (address.size() > kStatusAddressWidth)
        address.resize(kStatusAddressWidth);
    long elapsed = static_cast<long>(std::time(nullptr) - m_timeStart);
    std::fprintf(m_status, "\r\033[K%s  files %" PRId64 "  bytes %" PRId64 "  %02ld:%02ld:%02ld", address.c_str(),
                 m_counts[0], m_counts[2], elapsed / 3600, elapsed / 60 % 60, elapsed % 60);
    std::fflush(m_status);
    m_bStatusShown = true;
}

void CTerminalView::ClearStatus()
{
    if (!m_bStatusShown)
        return;
    std::fflush(m_out);
    std::fputs("\r\033[K", m_status);
    std::fflush(m_status);
    m_bStatusShown = false;
}
