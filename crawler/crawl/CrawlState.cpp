#include "CrawlState.h"

#include <functional>

#include "CaptureRecords.h"
#include "FileWriter.h"
#include "Frontier.h"
#include "Transfers.h"

std::atomic<int> g_bCapturing{0};

CCrawlState::CCrawlState(CCrawlView& view, std::string captureDir, std::string appDir, std::string programList,
                         std::stop_token stop)
    : view(view),
      g_szCaptureDir(std::move(captureDir)),
      g_szAppDir(std::move(appDir)),
      g_strProgramList(std::move(programList)),
      stop(std::move(stop)),
      m_pTasks(std::make_unique<CFrontier>()),
      m_pRecords(std::make_unique<CReportLines>(g_szCaptureDir))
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
    view.SetCounter(which, count);
}

void CCrawlState::ResetCounts()
{
    for (Counter which : {Counter::Files, Counter::Unresolved, Counter::Volume}) {
        m_counts[static_cast<int>(which)] = 0;
        view.SetCounter(which, 0);
    }
}

CDestination& CCrawlState::Destination()
{
    if (!m_pDestination)
        m_pDestination = std::make_unique<CDestination>(g_strDestRoot);
    return *m_pDestination;
}

CTransfers& CCrawlState::Transfers(const CCrawlSettings& settings)
{
    if (!m_pTransfers) {
        m_pTransfers = std::make_unique<CTransfers>(CTransfers::Policy{
            settings.fetch.nConnections, settings.fetch.nDelayMs, settings.nRetryPauseMs});
        m_pTransfers->Observe(settings.pArchive);
        // A stop asked from another thread wakes the transfers' wait at once.
        m_pWake = std::make_unique<std::stop_callback<std::function<void()>>>(
            stop, std::function<void()>([this] { m_pTransfers->Wake(); }));
    }
    return *m_pTransfers;
}

CFileWriter& CCrawlState::Writer(const CCrawlSettings& settings)
{
    if (!m_pWriter) {
        CTransfers& transfers = Transfers(settings);
        m_pWriter = std::make_unique<CFileWriter>([&transfers] { transfers.Wake(); });
    }
    return *m_pWriter;
}
