/*
 * Buffers the capture worker's display updates under one mutex and applies them on the window's
 * thread each time the timer fires. Worker calls only overwrite the pending snapshot. Flush swaps
 * the snapshot out under the lock and calls CCaptureWindow after releasing it, so the worker never
 * waits on widgets. StartFlushing begins a capture's updates, CPause holds them back for a while,
 * and Detach drops them for good.
 */
#include "WindowView.h"

namespace {

// Line nLine of the text, lines separated by '\n'; empty past the last.
std::string LineOf(const std::string& text, int nLine)
{
    size_t begin = 0;
    // This loop skips nLine newlines. For example, with text "a\nb", nLine 1 starts at index 2 and
    // gives "b", while nLine 2 finds no second newline and gives "".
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

CWindowView::CWindowView(CCaptureWindow& window, int nGridCols) : m_window(window), m_nGridCols(nGridCols)
{
    m_flushTimer.setInterval(kFlushIntervalMs);
    // The timer belongs to the constructing thread, so its timeouts, and hence Flush, run on that
    // thread's event loop.
    QObject::connect(&m_flushTimer, &QTimer::timeout, [this] { Flush(); });
}

void CWindowView::SetCell(int nRow, int nCol, const std::string& text)
{
    // The header row and cells outside the columns are none of the crawl's.
    if (nRow < 1 || nCol < 0 || nCol >= m_nGridCols)
        return;
    std::lock_guard lock(m_mutex);
    if (!m_bDetached)
        m_pending.cells[{nRow, nCol}] = text;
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

void CWindowView::ShowFigures(const CCaptureFigures& figures)
{
    std::lock_guard lock(m_mutex);
    if (!m_bDetached)
        m_pending.figures = figures;
}

int CWindowView::AddressLineCount()
{
    std::lock_guard lock(m_mutex);
    // Newlines plus one, so an empty text still counts as one empty line, numbered as LineOf
    // numbers them.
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
    // This flag is atomic, so it is set outside the lock, and HasEnded reads it without taking the
    // mutex.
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
        // The swap leaves m_pending empty for the worker's next notes and lets the window calls
        // below run without holding the lock.
        std::swap(pending, m_pending);
    }
    if (!pending.cells.empty())
        m_window.ShowCells(pending.cells);
    if (pending.progress)
        m_window.ShowFileProgress(*pending.progress);
    for (Counter which : {Counter::Files, Counter::Unresolved, Counter::Volume})
        if (const auto& value = pending.counters[static_cast<int>(which)])
            m_window.ShowCounter(which, *value);
    if (pending.figures)
        m_window.ShowFigures(*pending.figures);
    if (pending.bShowIdle)
        m_window.ShowIdlePicture();
    if (pending.bStopTimer)
        m_window.StopElapsedTimer();
    // Once the timer stops, anything noted after the end waits until StartFlushing runs again.
    if (pending.bEnd) {
        m_flushTimer.stop();
        m_window.EndOfCapture();
    }
}

CWindowView::CPause::CPause(CWindowView& view) : m_view(view), m_bWasFlushing(view.m_flushTimer.isActive())
{
    m_view.m_flushTimer.stop();
}

CWindowView::CPause::~CPause()
{
    // m_bDetached is read under the lock, so a Detach made during the pause keeps the timer
    // stopped.
    std::lock_guard lock(m_view.m_mutex);
    if (m_bWasFlushing && !m_view.m_bDetached)
        m_view.m_flushTimer.start();
}

void CWindowView::Detach()
{
    // The timer stops first so that no later Flush runs; resetting m_pending discards whatever the
    // worker had noted.
    m_flushTimer.stop();
    std::lock_guard lock(m_mutex);
    m_bDetached = true;
    m_pending = Pending();
}
