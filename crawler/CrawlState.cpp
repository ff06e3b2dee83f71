/*
 * Holds the shared state of one capture: three counters mirrored to the view on every change, a
 * name map made with the state, and an HTTP client made on first use.
 */
#include "CrawlState.h"

#include "HttpClient.h"
#include "NameMap.h"

std::atomic<int> g_bCapturing{0};

CCrawlState::CCrawlState(CCrawlView& view, std::string captureDir, std::string appDir, std::string programList)
    : view(view),
      g_szCaptureDir(std::move(captureDir)),
      g_szAppDir(std::move(appDir)),
      g_strProgramList(std::move(programList)),
      m_pNameMap(std::make_unique<CNameMap>())
{
}

CCrawlState::~CCrawlState() = default;

int64_t CCrawlState::Count(Counter which) const
{
    return m_counts[static_cast<int>(which)];
}

void CCrawlState::AddToCount(Counter which, int64_t n)
{
    int64_t& count = m_counts[static_cast<int>(which)];
    count += n;
    // The view receives the running total, not the increment.
    view.SetCounter(which, count);
}

void CCrawlState::ResetCounts()
{
    for (Counter which : {Counter::Files, Counter::Unresolved, Counter::Volume}) {
        m_counts[static_cast<int>(which)] = 0;
        view.SetCounter(which, 0);
    }
}

CNameMap& CCrawlState::NameMap()
{
    return *m_pNameMap;
}

CHttpClient& CCrawlState::Http()
{
    // Made on the first call only, then reused for the rest of the capture.
    if (!m_pHttp)
        m_pHttp = std::make_unique<CHttpClient>();
    return *m_pHttp;
}
