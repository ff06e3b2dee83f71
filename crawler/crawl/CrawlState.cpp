#include "CrawlState.h"

#include "TextRules.h"

namespace {

std::string WithoutTrailingSlash(std::string folder)
{
    StripTrailing(folder, '/');
    return folder;
}

}  // namespace

CCrawlState::CCrawlState(CCrawlView& view, const CCrawlSettings& settings, std::stop_token stop)
    : view(view),
      settings(settings),
      stop(std::move(stop)),
      destination(WithoutTrailingSlash(settings.strDest)),
      records(settings.strDest),
      transfers(CTransfers::Policy{settings.fetch.nConnections, settings.fetch.nDelayMs, settings.nRetryPauseMs}),
      writer([this] { transfers.Wake(); }),
      m_wake(this->stop, std::function<void()>([this] { transfers.Wake(); }))
{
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
