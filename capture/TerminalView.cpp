#include "TerminalView.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <cinttypes>
#include <iterator>

#include "CaptureSummary.h"

namespace {

// The width of the terminal behind the stream; 80 when it cannot be told.
size_t TerminalColumns(std::FILE* stream)
{
    winsize size{};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) != 0 || size.ws_col < 2)
        return 80;
    return size.ws_col;
}

}  // namespace

CTerminalView::CTerminalView(std::vector<std::string> addressLines, std::FILE* out, bool bRows, std::FILE* figures,
                             FiguresStyle style, std::time_t timeStart)
    : m_lines(std::move(addressLines)),
      m_out(out),
      m_bRows(bRows),
      m_figuresOut(figures),
      m_style(style),
      m_timeStart(timeStart)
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
    if (nCol == 1 && !it->second[0].empty()) {
        m_strFetching = it->second[0] + "  " + text;  // a fetch begins: its server and name are known
        ShowStatus();
    }
}

void CTerminalView::EndRow(int nRow)
{
    auto it = std::find_if(m_rows.begin(), m_rows.end(), [nRow](const auto& row) { return row.first == nRow; });
    if (it == m_rows.end())
        return;
    PrintRow(it->second);
    m_rows.erase(it);
}

void CTerminalView::SetCounter(Counter which, int64_t nValue)
{
    m_counts[static_cast<int>(which)] = nValue;
}

void CTerminalView::ShowFigures(const CCaptureFigures& figures)
{
    m_figures = figures;
    ShowStatus();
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

void CTerminalView::ShowStatus()
{
    if (!m_figuresOut)
        return;
    const auto now = std::chrono::steady_clock::now();
    const std::chrono::steady_clock::duration interval =
        m_style == FiguresStyle::StatusLine ? std::chrono::steady_clock::duration(kStatusInterval) : kLinesInterval;
    // The status line shows at once; plain lines once the capture has run a while.
    const auto last = m_style == FiguresStyle::StatusLine && !m_bStatusShown ? now - interval : m_lastShown;
    if (now - last < interval)
        return;
    m_lastShown = now;
    std::string line = FiguresText(m_figures, std::chrono::duration_cast<std::chrono::milliseconds>(now - m_started).count());
    std::fflush(m_out);
    if (m_style == FiguresStyle::Lines) {
        // A line of a log: when, then the figures.
        const long elapsed = static_cast<long>(std::time(nullptr) - m_timeStart);
        std::fprintf(m_figuresOut, "%02ld:%02ld:%02ld  %s\n", elapsed / 3600, elapsed / 60 % 60, elapsed % 60,
                     line.c_str());
    } else {
        // One terminal line, cut to the terminal's width, so that it can be redrawn in
        // place: the figures first, then what is being fetched.
        if (!m_strFetching.empty())
            line += "  " + m_strFetching;
        line.resize(std::min(line.size(), TerminalColumns(m_figuresOut) - 1));
        std::fprintf(m_figuresOut, "\r\033[K%s", line.c_str());
        m_bStatusShown = true;
    }
    std::fflush(m_figuresOut);
}

void CTerminalView::ClearStatus()
{
    if (!m_bStatusShown)
        return;
    std::fflush(m_out);
    std::fputs("\r\033[K", m_figuresOut);
    std::fflush(m_figuresOut);
    m_bStatusShown = false;
}
