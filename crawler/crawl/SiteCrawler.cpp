#include "SiteCrawler.h"

#include <algorithm>
#include <utility>

#include "CrawlFilters.h"
#include "Fetch.h"
#include "PageOutput.h"
#include "Destination.h"
#include "FileSplice.h"
#include "FileTypes.h"
#include "LocalNames.h"
#include "RenderStep.h"
#include "RobotsFetch.h"
#include "TextRules.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMaxCrawlDelayMs = 10000;  // the longest Crawl-delay obeyed
constexpr int kMaxRedirects = 10;
// Tasks started ahead of the one processed next, per connection, and the bytes their
// answers may hold in memory while they wait for their turn.
constexpr size_t kLookAheadPerConnection = 16;
constexpr int64_t kMaxHeldAhead = int64_t{32} << 20;

}  // namespace

// A started task: its fetch, or why none is needed.
struct CSiteCrawler::CStarted {
    enum How {
        Fetching,
        Disallowed,  // robots.txt
        Replayed,    // recorded by an earlier run: what it led to is in the state
    };
    How how = Fetching;
    std::unique_ptr<CFetch> pFetch;
    // The task's row as an earlier run left it (its links with it), for a task recorded
    // or saved before: read once, when the task begins, for everything its answer needs.
    std::optional<CStoredTask> previous;
};

CSiteCrawler::CSiteCrawler(CCrawlState& state)
    : m_state(state), m_settings(state.settings), m_readAhead(state.store, state.destination)
{
}

CSiteCrawler::~CSiteCrawler()
{
    // Transfers still running belong to fetches that go with this object.
    if (!m_started.empty() || !m_robotsFetches.empty())
        m_state.transfers.StopAll();
}

bool CSiteCrawler::WithinLimits() const
{
    return !m_state.stop.stop_requested() && m_state.strFatal.empty() &&
           m_settings.nMaxFiles > m_state.Count(Counter::Files) && Clock::now() < m_deadline;
}

bool CSiteCrawler::SetUpSite(const std::string& strStart, int& nRow)
{
    m_site = CSite::OfStart(strStart);
    if (!m_site) {
        nRow = SetGridCell(m_state.view, strStart + " Mauvais URL", Column::Name, nRow + 1);
        SetGridCell(m_state.view, "Erreur URL", Column::Statement, nRow);
        m_state.view.EndRow(nRow);
        return false;
    }
    m_nSite = SiteNumber(m_site->Start().Text());
    m_pPlanner = std::make_unique<CLinkPlanner>(
        m_state.tasks, *m_site, m_nSite, m_settings, MaxLocalPath(m_state.destination.Root()),
        [this](uint32_t nTask, bool bNew, int nLevel) { Meet(nTask, bNew, nLevel); });
    if (m_state.renderer)
        m_pRender = std::make_unique<CRenderStep>(
            m_state, *m_pPlanner,
            CRenderStep::CRules{[this](const CAddress& address) -> std::optional<bool> {
                                    if (!KnowsRobots(address))
                                        return std::nullopt;
                                    return !m_settings.fetch.bObeyRobots ||
                                           m_state.robots.at(std::string(address.Authority()))
                                               .Allows(address.PathAndQuery());
                                },
                                [this] { return WithinLimits(); },
                                [this](uint32_t nTask) {
                                    const CCrawlTask& task = m_state.tasks[nTask];
                                    const CReadAhead::CEarlier earlier = task.bPrevious
                                                                             ? m_readAhead.Read(nTask, task.strLocalPath)
                                                                             : CReadAhead::CEarlier{};
                                    return RequestOf(task, earlier.bHeld ? &*earlier.row : nullptr, 0);
                                }});
    const uint32_t nStart = m_pPlanner->PlanStart(m_site->Start());
    m_nStartTask = nStart;
    m_state.store.SetSite(m_nSite, m_state.tasks.Final(nStart).strLocalPath, m_site->FolderUrl());
    // The site's error page: where links to what was not taken lead.
    const std::optional<CSaveResult> copied =
        m_state.destination.CopyIn(m_settings.strAppDir + "/_Erreur.htm", m_site->ErrorPage());
    if (copied && copied->outcome == CSaveResult::Failed)
        NoteUnwritten(m_state.unwritten, m_site->ErrorPage(), *copied);
    // A start address that an earlier site fetched is not fetched again.
    if (m_state.tasks[nStart].bQueued && m_state.tasks[nStart].nSite == m_nSite)
        return true;
    if (m_state.tasks.Final(nStart).fate == CCrawlTask::Fate::Saved)
        m_nKept += 1;
    return false;
}

// The state's number of the site: the one an earlier run gave its start address.
uint32_t CSiteCrawler::SiteNumber(std::string_view start)
{
    m_state.Settle();  // the sites as the last one left them
    for (const CCaptureStore::CSite& site : m_state.store.Sites())
        if (site.strStart == start) {
            m_state.store.SetSiteDone(site.nId, false);
            return site.nId;
        }
    return m_state.store.AddSite(start);
}

// A task a link leads to joins this run's frontier when it is new, or, known from an
// earlier run, when this site's crawl planned it (continued) or when the link would
// plan it now (updated: at the link's level).
void CSiteCrawler::Meet(uint32_t nTask, bool bNew, int nLevel)
{
    CCrawlTask& task = m_state.tasks[nTask];
    if (task.bQueued)
        return;
    if (!bNew) {
        if (m_settings.mode == CaptureMode::Update && nLevel >= 0) {
            task.nLevel = std::max(nLevel, m_queue.Level());
            task.nSite = m_nSite;
        } else if (m_settings.mode != CaptureMode::Continue || task.nSite != m_nSite) {
            return;
        }
    }
    task.bQueued = true;
    m_queue.Add(nTask, task.nLevel);
    if (bNew)
        m_state.Plan(PlannedOf(task, nTask));
}

bool CSiteCrawler::KnowsRobots(const CAddress& address)
{
    if (!m_settings.fetch.bObeyRobots)
        return true;
    const std::string server(address.Authority());
    if (m_state.robots.contains(server))
        return true;
    auto it = m_robotsFetches.find(server);
    if (it == m_robotsFetches.end()) {
        auto fetch = std::make_unique<CRobotsFetch>();
        if (std::optional<CAddress> robotsTxt = address.Resolve("/robots.txt"))
            m_state.transfers.Add(*robotsTxt, *fetch, {.timeLimit = m_settings.times.robots});
        else
            fetch->OnEnd({CTransferEnd::Failed, "no address"});
        m_robotsFetches.emplace(server, std::move(fetch));
        return false;
    }
    if (!it->second->bEnded)
        return false;
    m_state.Change([server, nStatus = static_cast<int>(it->second->Status()), body = std::string(it->second->Body())](
                       CCaptureStore& store) { store.SetRobots(server, nStatus, body); });
    const CRobots& robots = m_state.robots.emplace(server, std::move(it->second->robots)).first->second;
    m_state.transfers.SetServerDelay(server, std::min(robots.CrawlDelayMs(), kMaxCrawlDelayMs));
    m_robotsFetches.erase(it);
    return true;
}

void CSiteCrawler::Begin(uint32_t nTask, uint64_t nOrder, int& nRow)
{
    CCrawlTask& task = m_state.tasks[nTask];
    CReadAhead::CEarlier earlier;
    if (WasDoneBefore(task))
        earlier = m_readAhead.Take(nTask, task.strLocalPath);
    // A file an earlier run saved and someone removed since is fetched again, whole: the
    // copy no longer holds it, whatever the server answers now.
    if (task.bPrevious && task.nSameAs == CTaskTable::kNone && !earlier.bHeld) {
        task.bPrevious = false;
        m_state.AddToCount(Counter::Files, -1);
        if (earlier.row)
            m_state.AddToCount(Counter::Volume, -earlier.row->nSize);
        if (task.state == CCrawlTask::State::Recorded) {  // continued: done anew
            task.state = CCrawlTask::State::Planned;
            task.fate = CCrawlTask::Fate::Open;
            earlier = {};
        }
    }
    auto started = std::make_unique<CStarted>();
    started->previous = std::move(earlier.row);
    if (task.state != CCrawlTask::State::Recorded)
        task.state = CCrawlTask::State::Started;
    if (task.state == CCrawlTask::State::Recorded) {
        started->how = CStarted::Replayed;
    } else {
        nRow = SetGridCell(m_state.view, task.address.Host(), Column::Server, nRow + 1);
        task.nRow = nRow;
        SetGridCell(m_state.view, LastComponent(task.strLocalPath), Column::Name, nRow);
        if (m_settings.fetch.bObeyRobots &&
            !m_state.robots.at(std::string(task.address.Authority())).Allows(task.address.PathAndQuery())) {
            SetGridCell(m_state.view, "robots.txt", Column::Statement, nRow);
            started->how = CStarted::Disallowed;
        } else {
            SetGridCell(m_state.view, "Connection", Column::Statement, nRow);
            started->pFetch = std::make_unique<CFetch>(
                m_state.view, m_state.destination, m_state.nProgressTask,
                CFetch::CPlanned{nTask, nRow, m_settings.lMaxFileSize + 20000, std::string(task.address.Name()),
                                 LastComponent(task.strLocalPath), task.bGenerated, m_settings.types});
            if (!m_pRender || !m_pRender->Begin(nTask, *started->pFetch))
                m_state.transfers.Add(task.address, *started->pFetch,
                                      RequestOf(task, earlier.bHeld ? &*started->previous : nullptr, nOrder));
        }
    }
    m_started.emplace(nTask, std::move(started));
}

// A task's GET, in its place in frontier order. An update asks of a file an earlier run
// saved, and that is still there (kept: its row), to be sent only if it changed.
CTransfers::Request CSiteCrawler::RequestOf(const CCrawlTask& task, const CStoredTask* kept, uint64_t nOrder)
{
    CTransfers::Request request{.nOrder = nOrder};
    if (m_settings.mode == CaptureMode::Update && task.bPrevious && kept) {
        request.strETag = kept->strETag;
        request.strLastModified = kept->strLastModified;
    }
    return request;
}

// Whether an earlier run left a row the task's processing needs: it recorded the task
// (a continued capture takes that as done) or saved its file.
bool CSiteCrawler::WasDoneBefore(const CCrawlTask& task)
{
    return task.state == CCrawlTask::State::Recorded || task.bPrevious;
}

// The tasks about to start that an earlier run left a row for are read ahead, a batch at
// a time, as far as a count and a size allow. At the frontier's edge, where tasks start
// as soon as they are planned, they are read as they start: sooner than the reader wakes.
void CSiteCrawler::ReadAhead()
{
    if (m_settings.mode == CaptureMode::New || m_queue.PreparedAhead() + kReadAheadBatch > kReadAhead ||
        m_queue.ToPrepare() < kReadAheadBatch || m_readAhead.PendingBytes() >= kMaxReadAheadBytes)
        return;
    std::vector<CReadAhead::CAsked> batch;
    for (size_t i = 0; i < kReadAheadBatch; ++i, m_queue.Prepared()) {
        const uint32_t nTask = m_queue.NextToPrepare();
        const CCrawlTask& task = m_state.tasks[nTask];
        if (WasDoneBefore(task))
            batch.push_back({nTask, task.strLocalPath});
    }
    if (!batch.empty())
        m_readAhead.Ask(std::move(batch));
}

// Whether a task other than the next to process may start: the answers waiting for
// their turn stay within a count and a size.
bool CSiteCrawler::MayStartAhead() const
{
    const size_t nLookAhead = kLookAheadPerConnection * static_cast<size_t>(std::max(1, m_settings.fetch.nConnections));
    if (m_started.size() >= nLookAhead)
        return false;
    int64_t nHeld = 0;
    for (const auto& [nTask, started] : m_started) {
        if (started->pFetch && !started->pFetch->pFile)
            nHeld += started->pFetch->nTotal;
        if (started->previous)
            nHeld += static_cast<int64_t>(started->previous->links.size());
    }
    return nHeld < kMaxHeldAhead;
}

void CSiteCrawler::Launch(int& nRow)
{
    // Never more started than could still be saved (counting those the disk has not
    // saved yet).
    for (uint32_t nTask; (nTask = m_queue.NextToStart()) != CLevelQueue::kNone;) {
        if (m_state.Count(Counter::Files) + static_cast<int64_t>(m_started.size() + m_processed.size()) >=
            m_settings.nMaxFiles)
            return;
        if (nTask != m_queue.Head() && !MayStartAhead())
            return;
        if (!KnowsRobots(m_state.tasks[nTask].address))
            return;
        ReadAhead();
        Begin(nTask, m_queue.StartOrder(), nRow);
        m_queue.Started();
    }
}

bool CSiteCrawler::IsReady(uint32_t nTask) const
{
    auto it = m_started.find(nTask);
    return it != m_started.end() &&
           (it->second->how != CStarted::Fetching ||
            (it->second->pFetch->bEnded && (!m_pRender || m_pRender->Ready(nTask))));
}

void CSiteCrawler::Crawl(const std::string& strStart, int& nRow)
{
    const auto remaining = std::chrono::seconds(m_settings.timeStart + int64_t{60} * m_settings.nMaxMinutes) -
                           std::chrono::seconds(std::time(nullptr));
    m_deadline = Clock::now() + remaining;
    if (m_settings.nMaxLevels <= 0 || !WithinLimits())
        return;
    m_bBegun = true;
    if (!SetUpSite(strStart, nRow))
        return;

    bool bDone = false;
    while (WithinLimits()) {
        RecordDone();
        Launch(nRow);
        const uint32_t nTask = m_queue.Head();
        if (nTask != CLevelQueue::kNone) {
            m_state.nProgressTask = nTask;
            if (!IsReady(nTask)) {
                if (!(m_pRender ? m_pRender->Run(m_deadline) : m_state.transfers.Run(m_deadline)))
                    m_state.strFatal = m_state.transfers.Broken();
            } else if (DiskIsBehind()) {
                m_state.writer.WaitFor(*m_processed.front().pSave);  // the disk is behind
            } else {
                // What the transfers told since is taken before the answer is dealt
                // with, not after a run of answers, so that their mailbox never fills
                // and holds their thread; answers that take little to deal with (an
                // update's unchanged files) go a few at a time between two looks.
                if (const Clock::time_point now = Clock::now();
                    m_state.transfers.Count() > 0 && now >= m_nextLook) {
                    m_nextLook = now + kLookEvery;
                    if (!m_state.transfers.Run(now))
                        m_state.strFatal = m_state.transfers.Broken();
                }
                Process(nTask);
                if (m_pRender)
                    m_pRender->End(nTask);
                m_started.erase(nTask);
                m_queue.PopHead();
            }
        } else if (!m_queue.NextLevel()) {
            if (m_processed.empty()) {
                bDone = true;
                break;
            }
            m_state.writer.WaitFor(*m_processed.front().pSave);
        }
    }
    if (!bDone)
        m_state.openWhy = EndReason();
    // A stop or a limit cuts what is still under way; what was given to the disk is
    // saved and recorded, then the rows of what was cut say so.
    if (!m_started.empty() || !m_robotsFetches.empty())
        m_state.transfers.StopAll();
    m_pRender.reset();
    const std::vector<int> cutRows = StartedRows();
    m_started.clear();
    m_robotsFetches.clear();
    for (; !m_processed.empty(); RecordDone())
        if (m_processed.front().pSave)
            m_state.writer.WaitFor(*m_processed.front().pSave);
    for (int nRow : cutRows) {
        SetGridCell(m_state.view, "cut", Column::Saved, nRow);
        m_state.view.EndRow(nRow);
    }
    m_state.nCut += static_cast<int64_t>(cutRows.size());
    ShowFigures();
    // The link pass reads what this run recorded; and the fates its patches follow are in
    // the state before any file changes, so a run stopped in it writes the same again.
    m_state.Settle();
    PatchLinks();
    if (bDone)
        m_state.Change([nSite = m_nSite](CCaptureStore& store) { store.SetSiteDone(nSite, true); });
    m_state.Settle();
}

bool CSiteCrawler::DiskIsBehind() const
{
    return m_processed.size() >= kMaxUnrecorded || m_nUnrecordedBytes >= kMaxUnrecordedBytes;
}

// The rows of the tasks started but not processed, in the order they were started
// (which is the order of their rows).
std::vector<int> CSiteCrawler::StartedRows() const
{
    std::vector<int> rows;
    for (const auto& [nTask, started] : m_started)
        if (started->how != CStarted::Replayed)
            rows.push_back(m_state.tasks[nTask].nRow);
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CSiteCrawler::ShowFigures()
{
    CCaptureFigures figures;
    figures.nPlanned = static_cast<int64_t>(m_state.tasks.Size());
    figures.nSaved = m_state.Count(Counter::Files);
    figures.nNotSaved = m_state.nNotSaved;
    figures.nBytes = m_state.Count(Counter::Volume);
    figures.nUnderWay = static_cast<int64_t>(m_state.transfers.Running());
    m_state.view.ShowFigures(figures);
}

std::string CSiteCrawler::StartCopy() const
{
    if (m_nStartTask == CTaskTable::kNone)
        return {};
    const CCrawlTask& start = m_state.tasks.Final(m_nStartTask);
    return start.fate == CCrawlTask::Fate::Saved ? start.strLocalPath : std::string();
}

void CSiteCrawler::RecordDone()
{
    while (!m_processed.empty() && (!m_processed.front().pSave || m_processed.front().pSave->Done())) {
        Record(m_processed.front());
        if (m_processed.front().pSave)
            m_nUnrecordedBytes -= m_processed.front().nHeldBytes;
        m_processed.pop_front();
    }
}

void CSiteCrawler::Record(CProcessed& processed)
{
    const uint32_t nTask = processed.nTask;
    CCrawlTask& task = m_state.tasks[nTask];
    if (processed.pSave)
        RecordSave(processed);
    if (!task.patches.empty())
        m_patched.push_back(nTask);
    if (processed.bCut) {
        // Asked again by a later run: its fate is not known.
        task.state = CCrawlTask::State::Planned;
        task.fate = CCrawlTask::Fate::Open;
        SetGridCell(m_state.view, "cut", Column::Saved, task.nRow);
        m_state.view.EndRow(task.nRow);
        m_state.nCut += 1;
        return;
    } else if (processed.bReplayed) {
        // Recorded by an earlier run: only what led elsewhere now is kept anew.
        if (processed.bLinksChanged)
            m_state.Change([nTask, links = EncodeLinks(processed.links), patches = EncodePatches(task.patches)](
                               CCaptureStore& store) { store.SetLinksAndPatches(nTask, links, patches); });
    } else {
        CStoredTask stored = StoredOf(task, nTask);
        stored.state = CStoredTask::State::Recorded;
        stored.fate = task.fate == CCrawlTask::Fate::Saved ? CStoredTask::Fate::Saved : CStoredTask::Fate::NotSaved;
        stored.nRecorded = m_state.NextRecorded();
        stored.nStatus = processed.nStatus;
        stored.strReason = std::move(processed.strReason);
        stored.why = task.why;
        if (processed.nType >= 0)
            stored.strType = m_settings.types.CaptureTypes()[static_cast<size_t>(processed.nType)];
        stored.nSize = processed.nSize;
        stored.strETag = std::move(processed.strETag);
        stored.strLastModified = std::move(processed.strLastModified);
        stored.nHash = processed.nHash;
        stored.nBodyHash = processed.nBodyHash;
        stored.links = EncodeLinks(processed.links);
        stored.strEmails = std::move(processed.strEmails);
        m_state.Record(stored);
        m_state.view.EndRow(task.nRow);
    }
    task.state = CCrawlTask::State::Recorded;
    if (task.fate != CCrawlTask::Fate::Saved && !processed.bReplayed)
        m_state.nNotSaved += 1;
    ShowFigures();
    m_state.Checkpoint(false);
}

LeftOut CSiteCrawler::EndReason() const
{
    if (m_state.stop.stop_requested())
        return LeftOut::Stopped;
    if (!m_state.strFatal.empty())
        return LeftOut::NotSaved;
    if (m_settings.nMaxFiles <= m_state.Count(Counter::Files))
        return LeftOut::FilesLimit;
    return LeftOut::TimeLimit;
}

void CSiteCrawler::Fail(CProcessed& processed, LeftOut why, const std::string& strReason, bool bInRow)
{
    CCrawlTask& task = m_state.tasks[processed.nTask];
    task.fate = CCrawlTask::Fate::NotSaved;
    task.why = why;
    processed.strReason = strReason;
    if (bInRow && !strReason.empty())
        SetGridCell(m_state.view, strReason, Column::Saved, task.nRow);
}

// A file the disk did not take; a full or read-only disk ends the capture. Nothing of its
// answer is kept: a later run fetches it again.
void CSiteCrawler::FailSave(CProcessed& processed, const CSaveResult& result)
{
    if (result.Fatal()) {
        m_state.strFatal = result.Reason();
        m_state.nFatalFiles += 1;
    }
    processed.nStatus = 0;
    Fail(processed, LeftOut::NotSaved, result.nError == 0 ? result.Reason() : "not saved: " + result.Reason());
}

void CSiteCrawler::Process(uint32_t nTask)
{
    CStarted& started = *m_started.at(nTask);
    CCrawlTask& task = m_state.tasks[nTask];
    CProcessed& processed = m_processed.emplace_back();
    processed.nTask = nTask;
    processed.previous = std::move(started.previous);
    switch (started.how) {
    case CStarted::Replayed:
        processed.bReplayed = true;
        Replay(processed);
        return;
    case CStarted::Disallowed:
        processed.nStatus = kDecidedWithoutAnswer;
        Fail(processed, LeftOut::Robots, "robots.txt", false);
        break;
    case CStarted::Fetching: {
        CFetch& fetch = *started.pFetch;
        processed.nStatus = static_cast<int>(fetch.answer.nStatus);
        processed.strETag = fetch.answer.strETag;
        processed.strLastModified = fetch.answer.strLastModified;
        switch (fetch.outcome) {
        case CFetch::Outcome::Fetched: {
            CRenderStep::CApplied rendered = m_pRender ? m_pRender->Apply(nTask, fetch) : CRenderStep::CApplied{};
            ProcessAnswer(processed, fetch, rendered.nServedHash);
            // What the page's scripts led to is met first on a later run too.
            processed.links.insert(processed.links.begin(), rendered.links.begin(), rendered.links.end());
            processed.strRendered = std::move(rendered.strNote);
            break;
        }
        case CFetch::Outcome::NotModified:
            // Still the server's: the file stays as it is, and so do its links.
            SetGridCell(m_state.view, "unchanged", Column::Statement, task.nRow);
            SetGridCell(m_state.view, "<-- Ok", Column::Saved, task.nRow);
            processed.nStatus = 200;
            m_state.changes.nUnchanged += 1;
            Replay(processed);
            KeepPrevious(processed);
            break;
        case CFetch::Outcome::Redirected:
            ProcessRedirect(processed, fetch);
            break;
        case CFetch::Outcome::Unresolved:
            if (m_settings.lMaxFileSize < fetch.answer.nAnnounced) {
                SetGridCell(m_state.view, "size > parameter ", Column::Statement, task.nRow);
                SetGridCell(m_state.view, std::to_string(fetch.answer.nAnnounced), Column::Size, task.nRow);
            } else {
                SetGridCell(m_state.view, "URL not found", Column::Statement, task.nRow);
            }
            if (task.bPrevious && (processed.nStatus == 404 || processed.nStatus == 410)) {
                // Gone from the server, kept in the copy.
                SetGridCell(m_state.view, "gone: kept", Column::Saved, task.nRow);
                processed.strReason = "gone";
                m_state.changes.nGone += 1;
                Replay(processed);
                KeepPrevious(processed);
                break;
            }
            m_state.AddToCount(Counter::Unresolved, 1);
            Fail(processed, LeftOut::NotFound, "URL not found", false);
            break;
        case CFetch::Outcome::TooLarge:
            SetGridCell(m_state.view, "size > parameter ", Column::Statement, task.nRow);
            SetGridCell(m_state.view, std::to_string(m_settings.lMaxFileSize + 20000), Column::Size, task.nRow);
            Fail(processed, LeftOut::SizeLimit, "size > parameter", false);
            break;
        case CFetch::Outcome::WriteFailed:
            FailSave(processed, {CSaveResult::Failed, fetch.nWriteError});
            break;
        case CFetch::Outcome::Failed:
            // A server that cannot be reached leaves the address unresolved, as a missing page does.
            m_state.AddToCount(Counter::Unresolved, 1);
            Fail(processed, LeftOut::NoAnswer, fetch.strReason);
            break;
        case CFetch::Outcome::Stopped:
        case CFetch::Outcome::Running:
            processed.bCut = true;
            Fail(processed, LeftOut::Stopped, "");
            break;
        }
        break;
    }
    }
    task.nStatus = static_cast<uint16_t>(std::clamp(processed.nStatus, 0, 999));
    task.state = CCrawlTask::State::Processed;
}

// An earlier run's file that stays: it counts as saved, under the type and size it has,
// with the e-mail addresses found in it.
void CSiteCrawler::KeepPrevious(CProcessed& processed)
{
    CCrawlTask& task = m_state.tasks[processed.nTask];
    task.fate = CCrawlTask::Fate::Saved;
    task.why = LeftOut::No;
    m_nKept += 1;
    const std::optional<CStoredTask>& stored = processed.previous;
    if (!stored)
        return;
    processed.nSize = stored->nSize;
    processed.nHash = stored->nHash;
    processed.nBodyHash = stored->nBodyHash;
    processed.strEmails = stored->strEmails;  // the page's, as the report lists them
    const std::vector<std::string>& types = m_settings.types.CaptureTypes();
    const auto type = std::find(types.begin(), types.end(), stored->strType);
    processed.nType = type == types.end() ? -1 : static_cast<int>(type - types.begin());
    if (processed.strETag.empty() && processed.strLastModified.empty()) {
        processed.strETag = stored->strETag;
        processed.strLastModified = stored->strLastModified;
    }
}

// A task whose answer an earlier run processed: its links are met again from the state,
// and a link that led to the error page then may lead somewhere now. A redirect's
// target joins the frontier as the redirect once made it.
void CSiteCrawler::Replay(CProcessed& processed)
{
    const uint32_t nTask = processed.nTask;
    CCrawlTask& task = m_state.tasks[nTask];
    if (task.nSameAs != CTaskTable::kNone) {
        Meet(task.nSameAs, false, task.nLevel);
        return;
    }
    if (task.fate == CCrawlTask::Fate::Saved)
        m_nKept += processed.bReplayed ? 1 : 0;
    // Read once: the links go on in the processed task, their bytes need not.
    if (processed.previous)
        processed.links = DecodeLinks(std::exchange(processed.previous->links, std::string()));
    CLinkPlanner::CText text{task.address, task.strLocalPath, task.nLevel};
    for (CLinkRecord& link : processed.links) {
        CLinkPlanner::CEdited edited;
        if (!m_pPlanner->Replay(text, link, edited))
            continue;
        processed.bLinksChanged = true;
        if (link.nLength > 0 && task.fate == CCrawlTask::Fate::Saved)
            task.patches.push_back({link.nStart, link.nLength, link.nTail, link.nTarget, edited.written});
    }
}

// A redirect: the task's file is the one of the address it leads to, a task of its own,
// fetched once however many addresses lead there. A page sent out of the site is out of
// the site.
void CSiteCrawler::ProcessRedirect(CProcessed& processed, CFetch& fetch)
{
    const uint32_t nTask = processed.nTask;
    CCrawlTask& task = m_state.tasks[nTask];
    SetGridCell(m_state.view, "moved", Column::Statement, task.nRow);
    std::optional<CAddress> target = task.address.Resolve(fetch.answer.strRedirect);
    if (!target) {
        Fail(processed, LeftOut::Redirect, "redirect refused");
        return;
    }
    if (m_state.tasks.Find(target->Text()) == CTaskTable::kNone) {
        if (task.bPage && !m_site->Contains(*target)) {
            Fail(processed, LeftOut::Outside, "outside site");
            return;
        }
        if (task.nRedirects >= kMaxRedirects) {
            Fail(processed, LeftOut::Redirect, "too many redirects");
            return;
        }
        m_state.tasks.ReleasePath(nTask);
    }
    const uint32_t nTarget = m_pPlanner->PlanRedirect(nTask, *target);
    if (!m_state.tasks.SetSameAs(nTask, nTarget)) {
        Fail(processed, LeftOut::Redirect, "redirect loop");
        return;
    }
    task.fate = m_state.tasks.Final(nTask).fate;
}

void CSiteCrawler::ProcessAnswer(CProcessed& processed, CFetch& fetch, std::optional<uint64_t> servedHash)
{
    const uint32_t nTask = processed.nTask;
    CTaskTable& tasks = m_state.tasks;
    CCrawlTask& task = tasks[nTask];
    const bool bPage = fetch.kind == BodyKind::Html;
    std::string path = task.strLocalPath;
    if (task.bGenerated) {
        const std::string extension = m_settings.types.ExtensionOfContent(fetch.answer.strContentType);
        if (!bPage && !extension.empty()) {
            const std::string_view old = Extension(LastComponent(path));
            path.resize(path.size() - (old.empty() ? 0 : old.size() + 1));
            path += "." + extension;
        }
    } else {
        const NameKind nameKind = bPage                          ? NameKind::Page
                                  : fetch.kind == BodyKind::Css ? NameKind::StyleSheet
                                                                : NameKind::File;
        path = LocalPathOf(task.address, nameKind, MaxLocalPath(m_state.destination.Root()));
    }
    if (tasks.MoveTo(nTask, path))
        task.bMoved = true;

    const std::string name = LastComponent(task.strLocalPath);
    int nType = m_settings.types.TypeOfName(name);
    if (nType < 0 && !m_settings.types.KnowsExtension(name))
        nType = m_settings.types.TypeOfContent(fetch.answer.strContentType);
    // What a page needs is saved whatever its type.
    const bool bTaken = nType >= 0 || task.bRequisite;
    const bool bSaved = bTaken && (!bPage || PassesTokenFilter(m_settings.strTokens, name, fetch.strContent));
    task.fate = bSaved ? CCrawlTask::Fate::Saved : CCrawlTask::Fate::NotSaved;  // unless the disk says otherwise
    task.why = bSaved ? LeftOut::No : bTaken ? LeftOut::TokenFilter : LeftOut::TypeNotCaptured;
    if (!bSaved)
        processed.strReason = bTaken ? "token filter" : "type not captured";

    // Pages are scanned and followed whether they are saved or not; style sheets only
    // when they are saved. Links written while their target was open are kept with the
    // file, to be pointed at its final place at the end of the site; every link is kept
    // in the state, for a later run that does not fetch the text again.
    const CFoundLinks links = bPage                                    ? ScanHtml(fetch.strContent)
                              : fetch.kind == BodyKind::Css && bSaved ? ScanCss(fetch.strContent)
                                                                       : CFoundLinks(fetch.strContent);
    CPageOutput out(bSaved ? &m_state.destination : nullptr);
    if (!links.empty()) {
        CLinkPlanner::CText text = m_pPlanner->BeginText(links, task.address, task.strLocalPath, task.nLevel);
        CLinkPlanner::CEdited edited;
        RewriteLinks(
            fetch.strContent, links,
            [&](size_t i) {
                std::optional<CLinkEdit> edit = m_pPlanner->Edit(text, links[i], edited);
                if (edit && links[i].role != LinkRole::Base) {
                    CLinkRecord& record = processed.links.emplace_back();
                    // The local name ends with its "#..." as written: a name has none of its own.
                    // A left-out link's "#..." is the error page's, which a patch drops.
                    const size_t nHash = edit->strLocal.find('#');
                    record.nTail = edited.bLeftOut || nHash == std::string::npos
                                       ? 0
                                       : static_cast<uint32_t>(edit->strLocal.size() - nHash);
                    record.nTarget = edited.nTarget;
                    record.role = links[i].role;
                    record.kind = links[i].kind;
                    if (edited.nTarget == CTaskTable::kNone) {
                        record.why = edited.why;
                        record.strAddress = edit->strAddress;
                    }
                }
                return edit;
            },
            out,
            [&](size_t nLink, const CPlacedName& placed) {
                if (links[nLink].role == LinkRole::Base)
                    return;
                CLinkRecord& record = processed.links.back();
                record.nStart = static_cast<uint32_t>(placed.nStart);
                record.nLength = static_cast<uint32_t>(placed.nLength);
                if (edited.bPending)
                    processed.patches.push_back({record.nStart, record.nLength, record.nTail, edited.nTarget,
                                                 edited.written});
            });
        processed.nNotFollowed = text.nNotFollowed;
        processed.strEmails = std::move(text.strEmails);
    }
    if (!bSaved)
        return;

    // To the disk; recorded once saved. The writer takes the hashes too, off the crawl's
    // thread: a page's text, hashed as served and as rewritten, would cost it more than
    // the rewriting.
    processed.nType = nType;
    std::string served;  // the text as served, when the writer is to hash it
    if (!links.empty()) {
        if (const int nError = out.Finish()) {
            FailSave(processed, {CSaveResult::Failed, nError});
            return;
        }
        if (!servedHash)
            served = std::move(fetch.strContent);
        fetch.pFile = out.TakeFile();
        if (!fetch.pFile)
            fetch.strContent = out.TakeText();
    }
    processed.nSize = fetch.pFile ? fetch.pFile->Size() : static_cast<int64_t>(fetch.strContent.size());
    processed.nHeldBytes = processed.nSize + static_cast<int64_t>(served.size());
    m_nUnrecordedBytes += processed.nHeldBytes;
    auto hashes = std::make_shared<CHashes>();
    processed.pHashes = hashes;
    auto hash = [hashes, served = std::move(served), bRewritten = !links.empty(), servedHash](uint64_t nFile) {
        hashes->nFile = nFile;
        hashes->nBody = servedHash ? *servedHash : bRewritten ? HashOn(kHashStart, served) : nFile;
    };
    // Files of this capture are replaced; a file of someone else's is never.
    const bool bReplace = m_settings.mode != CaptureMode::New;
    CDestination& destination = m_state.destination;
    if (fetch.pFile) {
        processed.pSave = m_state.writer.Give([file = std::shared_ptr<CPartialFile>(std::move(fetch.pFile)),
                                               path = task.strLocalPath, bReplace, hash = std::move(hash)] {
            hash(file->Hash());
            return file->Commit(path, bReplace);
        });
    } else {
        processed.pSave = m_state.writer.Give([&destination, content = std::move(fetch.strContent),
                                               path = task.strLocalPath, bReplace, hash = std::move(hash)] {
            uint64_t nHash = kHashStart;
            const CSaveResult result = destination.Save(path, content, bReplace, &nHash);
            hash(nHash);
            return result;
        });
    }
}

void CSiteCrawler::RecordSave(CProcessed& processed)
{
    const uint32_t nTask = processed.nTask;
    CCrawlTask& task = m_state.tasks[nTask];
    const CSaveResult& result = processed.pSave->Result();
    processed.nHash = processed.pHashes->nFile;
    processed.nBodyHash = processed.pHashes->nBody;
    if (result.outcome == CSaveResult::Existed)
        return FailSave(processed, {CSaveResult::Failed, EEXIST});
    if (result.outcome == CSaveResult::Failed)
        return FailSave(processed, result);
    m_nKept += 1;
    const std::optional<CStoredTask>& previous = processed.previous;
    // A server that gives no validators sends every file again: the same bytes are no change.
    if (!previous)
        m_state.changes.nNew += 1;
    else if (processed.nBodyHash == previous->nBodyHash)
        m_state.changes.nUnchanged += 1;
    else
        m_state.changes.nChanged += 1;
    std::string saved = "ok";
    if (processed.nNotFollowed > 0)
        saved += ", " + std::to_string(processed.nNotFollowed) + " links not followed";
    if (!processed.strRendered.empty())
        saved += ", " + processed.strRendered;
    SetGridCell(m_state.view, saved, Column::Saved, task.nRow);
    SetGridCell(m_state.view, m_state.destination.Root() + "/" + task.strLocalPath, Column::LocalPath, task.nRow);
    SetGridCell(m_state.view, std::to_string(processed.nSize), Column::Size, task.nRow);
    if (!task.bPrevious) {
        m_state.AddToCount(Counter::Files, 1);
        m_state.AddToCount(Counter::Volume, processed.nSize);
    } else if (previous) {
        m_state.AddToCount(Counter::Volume, processed.nSize - previous->nSize);
    }
    task.bPrevious = true;
    task.nFileHash = processed.nHash;
    task.patches = std::move(processed.patches);
}

// At the end of a site, every link written while its target was open is pointed at
// where the target ended: its file, or, not saved, the error page (or the address) with
// why. A target still open (the crawl was stopped, or a limit reached) gets the same for
// now, with the link's "#..." kept, and the link stays open in the state for a later run
// to point it right. A file whose links changed length keeps its size in its row and in
// the counter.
void CSiteCrawler::PatchLinks()
{
    const CTaskTable& tasks = m_state.tasks;
    struct CFileJob {
        uint32_t nTask;
        std::vector<CPatch> spliced;  // the patches whose stretch is written anew
        std::vector<CPatch> kept;     // those left open
        std::shared_ptr<const CFileWriter::CSave> pSave;
        std::shared_ptr<CSpliced> pResult;
    };
    std::vector<CFileJob> jobs;
    for (uint32_t nTask : m_patched) {
        CCrawlTask& task = m_state.tasks[nTask];
        std::vector<CPatch> patches = std::move(task.patches);
        task.patches.clear();
        std::sort(patches.begin(), patches.end(),
                  [](const CPatch& a, const CPatch& b) { return a.nStart < b.nStart; });
        CFileJob job{nTask, {}, {}, nullptr, nullptr};
        std::vector<CFileSplice> splices;
        for (CPatch patch : patches) {
            const CCrawlTask& target = tasks[patch.nTarget];
            const CCrawlTask& final = tasks.Final(patch.nTarget);
            const bool bDecided = final.state == CCrawlTask::State::Recorded;
            const bool bSaved = bDecided && final.fate == CCrawlTask::Fate::Saved;
            // A link that leads to the error page says why, which a later run may know
            // better: it is written anew.
            const bool bAsWritten =
                bSaved && (patch.written == CPatch::Written::Final ||
                           (patch.written == CPatch::Written::Planned && &final == &target && !target.bMoved));
            if (!bAsWritten) {
                job.spliced.push_back(patch);
                splices.push_back(
                    {patch.nStart, patch.nLength, bSaved || !bDecided ? patch.nTail : 0,
                     bSaved ? LinkText(task.strLocalPath, final.strLocalPath, "")
                            : m_pPlanner->LeftOutLink(task.strLocalPath, target.address.Text(),
                                                      bDecided ? final.why : m_state.openWhy, final.nStatus)});
            }
            if (!bDecided) {
                patch.written = CPatch::Written::ErrorPage;
                job.kept.push_back(patch);
            }
        }
        if (splices.empty()) {
            m_state.Change([nTask, patches = EncodePatches(job.kept)](CCaptureStore& store) { store.SetPatches(nTask, patches); });
            continue;
        }
        job.pResult = std::make_shared<CSpliced>();
        CDestination& destination = m_state.destination;
        job.pSave = m_state.writer.Give([&destination, result = job.pResult, splices = std::move(splices),
                                         path = task.strLocalPath, nHash = task.nFileHash] {
            *result = SpliceFile(destination, path, splices, nHash);
            return result->result;
        });
        jobs.push_back(std::move(job));
    }
    m_patched.clear();
    for (CFileJob& job : jobs) {
        m_state.writer.WaitFor(*job.pSave);
        const CSpliced& result = *job.pResult;
        if (result.result.outcome == CSaveResult::Failed) {
            if (result.result.Fatal() && m_state.strFatal.empty())
                m_state.strFatal = result.result.Reason();
            continue;  // the patches stay in the state for a later run
        }
        // The places of the links, and of those left open, move with what was written,
        // and the file's size with them.
        CCrawlTask& task = m_state.tasks[job.nTask];
        task.nFileHash = result.nHash;
        const std::optional<CStoredTask> stored = m_state.store.Task(job.nTask);
        std::vector<CLinkRecord> links = DecodeLinks(stored ? std::string_view(stored->links) : std::string_view());
        MovePlaces(links, job.spliced, result.newLengths);
        MovePlaces(job.kept, job.spliced, result.newLengths);
        int64_t nGrown = 0;
        for (size_t i = 0; i < job.spliced.size(); ++i)
            nGrown += int64_t{result.newLengths[i]} - job.spliced[i].nLength;
        const int64_t nSize = (stored ? stored->nSize : 0) + nGrown;
        m_state.AddToCount(Counter::Volume, nGrown);
        m_state.Change([nTask = job.nTask, nHash = result.nHash, nSize, links = EncodeLinks(links),
                        patches = EncodePatches(job.kept)](CCaptureStore& store) {
            store.SetFileAfterPatches(nTask, nHash, nSize, links, patches);
        });
    }
}
