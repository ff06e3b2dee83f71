#include "SiteCrawler.h"

#include <algorithm>

#include "CaptureRecords.h"
#include "Fetch.h"
#include "PageOutput.h"
#include "FileSaver.h"
#include "FileSplice.h"
#include "FileTypes.h"
#include "LocalNames.h"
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
    enum How { Fetching, OnDisk, Disallowed };
    How how = Fetching;
    std::unique_ptr<CFetch> pFetch;
};

CSiteCrawler::CSiteCrawler(CCrawlState& state) : m_state(state), m_settings(state.settings) {}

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
    m_pPlanner = std::make_unique<CLinkPlanner>(
        m_state.tasks, *m_site, m_settings, m_state.records, MaxLocalPath(m_state.destination.Root()),
        [this](uint32_t nTask) { m_queue.Add(nTask, m_state.tasks[nTask].nLevel); });
    const size_t nKnown = m_state.tasks.Size();
    const uint32_t nStart = m_pPlanner->PlanStart(m_site->Start());
    RecordSite(m_state.records, *m_site, m_state.tasks[nStart].strLocalPath);
    m_state.destination.NoteServer(m_site->LocalFolder());
    CopyErrorPage(m_settings.strAppDir, m_state.destination.Root(), *m_site);
    // A start address that an earlier site fetched is not fetched again.
    if (m_state.tasks.Size() > nKnown)
        return true;
    if (m_state.tasks.Final(nStart).fate == CCrawlTask::Fate::Saved)
        m_nKept += 1;
    return false;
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
            m_state.transfers.Add(*robotsTxt, *fetch);
        else
            fetch->OnEnd({CTransferEnd::Failed, "no address"});
        m_robotsFetches.emplace(server, std::move(fetch));
        return false;
    }
    if (!it->second->bEnded)
        return false;
    const CRobots& robots = m_state.robots.emplace(server, std::move(it->second->robots)).first->second;
    m_state.transfers.SetServerDelay(server, std::min(robots.CrawlDelayMs(), kMaxCrawlDelayMs));
    m_robotsFetches.erase(it);
    return true;
}

void CSiteCrawler::Begin(uint32_t nTask, uint64_t nOrder, int& nRow)
{
    CCrawlTask& task = m_state.tasks[nTask];
    task.state = CCrawlTask::State::Started;
    auto started = std::make_unique<CStarted>();
    if (!task.bStart && m_state.destination.HoldsEarlierCopy(task.strLocalPath)) {
        // A file of an earlier capture into this destination: kept, not fetched.
        started->how = CStarted::OnDisk;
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
            m_state.transfers.Add(task.address, *started->pFetch, nOrder);
        }
    }
    m_started.emplace(nTask, std::move(started));
}

// Whether a task other than the next to process may start: the answers waiting for
// their turn stay within a count and a size.
bool CSiteCrawler::MayStartAhead() const
{
    const size_t nLookAhead = kLookAheadPerConnection * static_cast<size_t>(std::max(1, m_settings.fetch.nConnections));
    if (m_started.size() >= nLookAhead)
        return false;
    int64_t nHeld = 0;
    for (const auto& [nTask, started] : m_started)
        if (started->pFetch && !started->pFetch->pFile)
            nHeld += started->pFetch->nTotal;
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
        Begin(nTask, m_queue.StartOrder(), nRow);
        m_queue.Started();
    }
}

bool CSiteCrawler::IsReady(uint32_t nTask) const
{
    auto it = m_started.find(nTask);
    return it != m_started.end() &&
           (it->second->how != CStarted::Fetching || it->second->pFetch->outcome != CFetch::Outcome::Running);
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

    while (WithinLimits()) {
        RecordDone();
        Launch(nRow);
        const uint32_t nTask = m_queue.Head();
        if (nTask != CLevelQueue::kNone) {
            m_state.nProgressTask = nTask;
            if (!IsReady(nTask)) {
                m_state.transfers.Run(m_deadline);
            } else if (m_processed.size() >= kMaxUnrecorded) {
                m_state.writer.WaitFor(*m_processed.front().pSave);  // the disk is behind
            } else {
                Process(nTask);
                m_started.erase(nTask);
                m_queue.PopHead();
            }
        } else if (!m_queue.NextLevel()) {
            if (m_processed.empty())
                break;
            m_state.writer.WaitFor(*m_processed.front().pSave);
        }
    }
    // A stop or a limit cuts what is still under way; what was given to the disk is
    // saved and recorded.
    if (!m_started.empty() || !m_robotsFetches.empty())
        m_state.transfers.StopAll();
    m_started.clear();
    m_robotsFetches.clear();
    for (; !m_processed.empty(); RecordDone())
        if (m_processed.front().pSave)
            m_state.writer.WaitFor(*m_processed.front().pSave);
    PatchLinks();
}

void CSiteCrawler::RecordDone()
{
    while (!m_processed.empty() && (!m_processed.front().pSave || m_processed.front().pSave->Done())) {
        Record(m_processed.front());
        m_processed.pop_front();
    }
}

void CSiteCrawler::Record(CProcessed& processed)
{
    CCrawlTask& task = m_state.tasks[processed.nTask];
    if (processed.pSave)
        RecordSave(processed);
    task.state = CCrawlTask::State::Recorded;
    if (!processed.bOnDisk)
        m_state.view.EndRow(task.nRow);
}

void CSiteCrawler::Fail(uint32_t nTask, const std::string& strReason)
{
    CCrawlTask& task = m_state.tasks[nTask];
    task.fate = CCrawlTask::Fate::NotSaved;
    if (!strReason.empty())
        SetGridCell(m_state.view, strReason, Column::Saved, task.nRow);
}

// A file the disk did not take; a full or read-only disk ends the capture.
void CSiteCrawler::FailSave(uint32_t nTask, const CSaveResult& result)
{
    if (result.Fatal()) {
        m_state.strFatal = result.Reason();
        m_state.nFatalFiles += 1;
    }
    Fail(nTask, result.nError == 0 ? result.Reason() : "not saved: " + result.Reason());
}

void CSiteCrawler::Process(uint32_t nTask)
{
    CStarted& started = *m_started.at(nTask);
    CCrawlTask& task = m_state.tasks[nTask];
    m_processed.push_back({nTask, started.how == CStarted::OnDisk});
    switch (started.how) {
    case CStarted::OnDisk:
        task.fate = CCrawlTask::Fate::Saved;
        m_nKept += 1;
        break;
    case CStarted::Disallowed:
        Fail(nTask, "");
        break;
    case CStarted::Fetching: {
        CFetch& fetch = *started.pFetch;
        switch (fetch.outcome) {
        case CFetch::Outcome::Fetched:
            ProcessAnswer(nTask, fetch);
            break;
        case CFetch::Outcome::Redirected:
            ProcessRedirect(nTask, fetch);
            break;
        case CFetch::Outcome::Unresolved:
            if (m_settings.lMaxFileSize < fetch.answer.nAnnounced) {
                SetGridCell(m_state.view, "size > parameter ", Column::Statement, task.nRow);
                SetGridCell(m_state.view, std::to_string(fetch.answer.nAnnounced), Column::Size, task.nRow);
            } else {
                SetGridCell(m_state.view, "URL not found", Column::Statement, task.nRow);
            }
            m_state.AddToCount(Counter::Unresolved, 1);
            RecordUnresolved(m_state.records, task.address.Text());
            Fail(nTask, "");
            break;
        case CFetch::Outcome::TooLarge:
            SetGridCell(m_state.view, "size > parameter ", Column::Statement, task.nRow);
            SetGridCell(m_state.view, std::to_string(m_settings.lMaxFileSize + 20000), Column::Size, task.nRow);
            Fail(nTask, "");
            break;
        case CFetch::Outcome::WriteFailed:
            FailSave(nTask, {CSaveResult::Failed, fetch.nWriteError});
            break;
        case CFetch::Outcome::Failed:
            Fail(nTask, fetch.strReason);
            break;
        case CFetch::Outcome::Stopped:
        case CFetch::Outcome::Running:
            Fail(nTask, "");
            break;
        }
        break;
    }
    }
    task.state = CCrawlTask::State::Processed;
}

// A redirect: the task's file is the one of the address it leads to, a task of its own,
// fetched once however many addresses lead there. A page sent out of the site is out of
// the site.
void CSiteCrawler::ProcessRedirect(uint32_t nTask, CFetch& fetch)
{
    CCrawlTask& task = m_state.tasks[nTask];
    SetGridCell(m_state.view, "moved", Column::Statement, task.nRow);
    std::optional<CAddress> target = task.address.Resolve(fetch.answer.strRedirect);
    if (!target) {
        Fail(nTask, "redirect refused");
        return;
    }
    uint32_t nTarget = m_state.tasks.Find(target->Text());
    if (nTarget == CTaskTable::kNone) {
        if (task.bPage && !m_site->Contains(*target)) {
            Fail(nTask, "outside site");
            return;
        }
        if (task.nRedirects >= kMaxRedirects) {
            Fail(nTask, "too many redirects");
            return;
        }
        m_state.tasks.ReleasePath(nTask);
        nTarget = m_pPlanner->PlanRedirect(nTask, *target);
    }
    if (!m_state.tasks.SetSameAs(nTask, nTarget)) {
        Fail(nTask, "redirect loop");
        return;
    }
    task.fate = m_state.tasks.Final(nTask).fate;
}

void CSiteCrawler::ProcessAnswer(uint32_t nTask, CFetch& fetch)
{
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
    const bool bSaved = nType >= 0 && (!bPage || PassesTokenFilter(m_settings.strTokens, name, fetch.strContent));
    task.fate = bSaved ? CCrawlTask::Fate::Saved : CCrawlTask::Fate::NotSaved;  // unless the disk says otherwise

    // Pages are scanned and followed whether they are saved or not; style sheets only
    // when they are saved. Links written while their target was open are kept with the
    // file, to be pointed at its final place at the end of the site.
    CProcessed& processed = m_processed.back();
    CFoundLinks links = bPage                                      ? ScanHtml(fetch.strContent)
                        : fetch.kind == BodyKind::Css && bSaved ? ScanCss(fetch.strContent)
                                                                 : CFoundLinks(fetch.strContent);
    CPageOutput out(bSaved ? &m_state.destination : nullptr);
    if (!links.empty()) {
        CLinkPlanner::CText text = m_pPlanner->BeginText(links, task.address, task.strLocalPath, task.nLevel);
        CLinkPlanner::CPending pending;
        RewriteLinks(
            fetch.strContent, links, [&](size_t i) { return m_pPlanner->Edit(text, links[i], pending); }, out,
            [&](size_t, const CPlacedName& placed) {
                if (pending.nTarget != CTaskTable::kNone)
                    processed.patches.push_back({static_cast<uint32_t>(placed.nStart),
                                                 static_cast<uint32_t>(placed.nLength), pending.nTarget,
                                                 pending.bFinal});
            });
        processed.nNotFollowed = text.nNotFollowed;
    }
    if (!bSaved)
        return;

    // To the disk; recorded once saved.
    processed.nType = nType;
    if (!links.empty()) {
        if (const int nError = out.Finish()) {
            FailSave(nTask, {CSaveResult::Failed, nError});
            return;
        }
        fetch.pFile = out.TakeFile();
        if (!fetch.pFile)
            fetch.strContent = out.TakeText();
    }
    CDestination& destination = m_state.destination;
    if (fetch.pFile) {
        processed.nSize = fetch.pFile->Size();
        processed.pSave = m_state.writer.Give(
            [file = std::shared_ptr<CPartialFile>(std::move(fetch.pFile)), path = task.strLocalPath] {
                return file->Commit(path);
            });
    } else {
        processed.nSize = static_cast<int64_t>(fetch.strContent.size());
        processed.pSave = m_state.writer.Give(
            [&destination, content = std::move(fetch.strContent), path = task.strLocalPath] {
                return destination.Save(path, content);
            });
    }
}

void CSiteCrawler::RecordSave(CProcessed& processed)
{
    const uint32_t nTask = processed.nTask;
    CCrawlTask& task = m_state.tasks[nTask];
    const CSaveResult& result = processed.pSave->Result();
    if (result.outcome == CSaveResult::Failed) {
        FailSave(nTask, result);
        return;
    }
    m_nKept += 1;
    RecordFile(m_state.records, task.strLocalPath, task.address.Text(),
               m_settings.types.CaptureTypes()[static_cast<size_t>(processed.nType)]);
    if (result.outcome == CSaveResult::Existed) {
        SetGridCell(m_state.view, "<-- Ok", Column::Saved, task.nRow);
        return;
    }
    SetGridCell(m_state.view,
                processed.nNotFollowed == 0 ? "ok" : "ok, " + std::to_string(processed.nNotFollowed) +
                                                         " links not followed",
                Column::Saved, task.nRow);
    SetGridCell(m_state.view, m_state.destination.Root() + "/" + task.strLocalPath, Column::LocalPath, task.nRow);
    m_state.AddToCount(Counter::Files, 1);
    SetGridCell(m_state.view, std::to_string(processed.nSize), Column::Size, task.nRow);
    m_state.AddToCount(Counter::Volume, processed.nSize);
    task.patches = std::move(processed.patches);
    if (!task.patches.empty())
        m_patched.push_back(nTask);
}

void CSiteCrawler::PatchLinks()
{
    const CTaskTable& tasks = m_state.tasks;
    const std::string errorPage = m_site->ErrorPage();
    std::vector<std::shared_ptr<const CFileWriter::CSave>> saves;
    for (uint32_t nTask : m_patched) {
        CCrawlTask& task = m_state.tasks[nTask];
        std::vector<CFileSplice> splices;
        for (const CPatch& patch : task.patches) {
            // A link stays as written when its target ended where the link says.
            const CCrawlTask& target = tasks[patch.nTarget];
            const CCrawlTask& final = tasks.Final(patch.nTarget);
            const bool bSaved = final.fate == CCrawlTask::Fate::Saved;
            if (bSaved && (patch.bFinal || (&final == &target && !target.bMoved)))
                continue;
            splices.push_back({patch.nStart, patch.nLength,
                               LinkText(task.strLocalPath, bSaved ? final.strLocalPath : errorPage, ""), bSaved});
        }
        task.patches = {};
        if (splices.empty())
            continue;
        CDestination& destination = m_state.destination;
        saves.push_back(m_state.writer.Give([&destination, splices = std::move(splices), path = task.strLocalPath] {
            return SpliceFile(destination, path, splices);
        }));
    }
    m_patched.clear();
    for (const auto& save : saves) {
        m_state.writer.WaitFor(*save);
        if (save->Result().Fatal() && m_state.strFatal.empty())
            m_state.strFatal = save->Result().Reason();
    }
}
