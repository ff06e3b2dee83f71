#include "WindowView.h"

#include <QLineEdit>

#include "VeskDlg.h"

namespace {

// Line nLine of the text, lines separated by '\n'; empty past the last.
std::string LineOf(const std::string& text, int nLine)
{
    size_t begin = 0;
    for (int i = 0; i < nLine; ++i) {
        begin = text.find('\n', begin);
        if (begin == std::string::npos)
            return {};
        ++begin;
    }
    const size_t end = text.find('\n', begin);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

}  // namespace

CWindowView::CWindowView(CVeskDlg& dlg, int nGridRows, int nGridCols)
    : m_dlg(dlg), m_nGridRows(nGridRows), m_nGridCols(nGridCols), m_rowBegun(static_cast<size_t>(nGridRows), true)
{
    m_flushTimer.setInterval(kFlushIntervalMs);
    QObject::connect(&m_flushTimer, &QTimer::timeout, [this] { Flush(); });
}

void CWindowView::SetCell(int nRow, int nCol, const std::string& text)
{
    // The grid ignores cells outside it; so does the pending set, which keeps it bounded.
    if (nRow < 0 || nRow >= m_nGridRows || nCol < 0 || nCol >= m_nGridCols)
        return;
    std::lock_guard lock(m_mutex);
    std::vector<bool>::reference begun = m_rowBegun[static_cast<size_t>(nRow)];
    begun = begun || nCol <= 1;
    if (!m_bDetached && begun)
        m_pending.cells[{nRow, nCol}] = text;
}

void CWindowView::ClearGrid()
{
    std::lock_guard lock(m_mutex);
    if (m_bDetached)
        return;
    m_pending.bClear = true;
    m_pending.cells.clear();  // written before the clear: gone with it
    m_rowBegun.assign(m_rowBegun.size(), false);
}

void CWindowView::SetTopRow(int nRow)
{
    std::lock_guard lock(m_mutex);
    if (!m_bDetached)
        m_pending.topRow = nRow;
}

void CWindowView::SetProgress(float fValue)
{
    std::lock_guard lock(m_mutex);
    if (!m_bDetached)
        m_pending.progress = fValue;
}

void CWindowView::SetCounter(Counter which, int64_t nValue)
{
    std::lock_guard lock(m_mutex);
    if (!m_bDetached)
        m_pending.counters[static_cast<int>(which)] = nValue;
}

int CWindowView::AddressLineCount()
{
    std::lock_guard lock(m_mutex);
    int nLines = 1;
    for (char c : m_strAddressText)
        nLines += c == '\n';
    return nLines;
}

std::string CWindowView::AddressLine(int nLine)
{
    std::lock_guard lock(m_mutex);
    return LineOf(m_strAddressText, nLine);
}

void CWindowView::ShowIdle()
{
    std::lock_guard lock(m_mutex);
    if (!m_bDetached)
        m_pending.bShowIdle = true;
}

void CWindowView::StopElapsedTimer()
{
    std::lock_guard lock(m_mutex);
    if (!m_bDetached)
        m_pending.bStopTimer = true;
}

void CWindowView::EndOfCapture()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_bDetached)
            m_pending.bEnd = true;
    }
    m_bEnded = true;
}

void CWindowView::SetAddressText(std::string text)
{
    std::lock_guard lock(m_mutex);
    m_strAddressText = std::move(text);
}

void CWindowView::StartFlushing()
{
    m_bEnded = false;
    m_flushTimer.start();
}

void CWindowView::Flush()
{
    Pending pending;
    {
        std::lock_guard lock(m_mutex);
        if (m_bDetached)
            return;
        std::swap(pending, m_pending);
    }
    if (pending.bClear)
        m_dlg.ResetGridHeader();  // the crawl starts the grid again: its headers stay
    for (const auto& [cell, text] : pending.cells)
        m_dlg.m_grid->SetTextMatrix(cell.first, cell.second, QString::fromStdString(text));
    if (pending.topRow)
        m_dlg.m_grid->SetTopRow(*pending.topRow);
    if (pending.progress)
        m_dlg.m_progress->SetValue(*pending.progress);
    QLineEdit* const boxes[3] = {m_dlg.m_editFiles, m_dlg.m_editUnresolved, m_dlg.m_editVolume};
    for (int i = 0; i < 3; ++i)
        if (pending.counters[i])
            boxes[i]->setText(QString::number(*pending.counters[i]));
    if (pending.bShowIdle)
        m_dlg.ShowIdlePicture();
    if (pending.bStopTimer)
        m_dlg.m_timer1.stop();
    if (pending.bEnd) {
        m_flushTimer.stop();
        m_dlg.EndOfCapture();
    }
}

CWindowView::CPause::CPause(CWindowView& view) : m_view(view), m_bWasFlushing(view.m_flushTimer.isActive())
{
    m_view.m_flushTimer.stop();
}

CWindowView::CPause::~CPause()
{
    std::lock_guard lock(m_view.m_mutex);
    if (m_bWasFlushing && !m_view.m_bDetached)
        m_view.m_flushTimer.start();
}

void CWindowView::Detach()
{
    m_flushTimer.stop();
    std::lock_guard lock(m_mutex);
    m_bDetached = true;
    m_pending = Pending();
}
