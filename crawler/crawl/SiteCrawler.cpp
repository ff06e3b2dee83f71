#include "SiteCrawler.h"

#include "CaptureRecords.h"
#include "FileSaver.h"
#include "FileWriter.h"
#include "FileTypes.h"
#include "Frontier.h"
#include "LocalNames.h"
#include "PageFetch.h"
#include "RobotsFetch.h"
#include "TextRules.h"
#include "Transfers.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMaxCrawlDelayMs = 10000;  // the longest Crawl-delay obeyed

// What a start address names: a folder when its last name has neither a page's name
// nor an extension ("http://host/doc" is "http://host/doc/").
std::string StartAsFolder(const std::string& strStart)
{
    std::optional<CAddress> address = CAddress::Parse(strStart);
    if (!address || address->HasQuery())
        return strStart;
    std::string_view name = address->Name();
    if (name.empty() || IsPageName(name) || !Extension(name).empty())
        return address->Text();
    return address->Text() + "/";
}

}  // namespace

// A started task: its fetch, or why none is needed.
struct CSiteCrawler::CStarted {
    enum How { Fetching, OnDisk, Disallowed };
    How how = Fetching;
    std::unique_ptr<CFetch> pFetch;
};

CSiteCrawler::CSiteCrawler(CCrawlState& state, const CCrawlSettings& settings) : m_state(state), m_settings(settings)
{
}

CSiteCrawler::~CSiteCrawler()
{
    // Transfers still running belong to fetches that go with this object.
    if (!m_started.empty() || !m_robotsFetches.empty())
        m_state.Transfers(m_settings).StopAll();
}

bool CSiteCrawler::WithinLimits() const
{
    return !m_state.stop.stop_requested() && m_state.strFatal.empty() &&
           m_settings.nMaxFiles > m_state.g_nSavedFiles && Clock::now() < m_deadline;
}

bool CSiteCrawler::SetUpSite(const std::string& strStart, int& nRow)
{
    const std::string start = StartAsFolder(strStart);
    std::optional<CAddress> address = CAddress::Parse(start);
    if (!address) {
        nRow = SetGridCell(m_state.view, start + " Mauvais URL", 1, nRow + 1);
        SetGridCell(m_state.view, "Erreur URL", 2, nRow);
        m_state.view.EndRow(nRow);
        return false;
    }
    std::string folder(address->Folder());
    StripTrailing(folder, '/');
    m_state.g_strSiteHost = address->Authority();
    m_state.g_strSiteFolderUrl = std::string(address->Scheme()) + "://" + m_state.g_strSiteHost + folder;
    m_state.g_strSiteFolder = m_state.g_strSiteHost + folder;
    m_state.g_strDestRoot = m_settings.strDest;
    StripTrailing(m_state.g_strDestRoot, '/');

    m_pPlanner = std::make_unique<CLinkPlanner>(m_state, m_settings, [this](uint32_t nTask) { Plan(nTask); });
    const size_t nKnown = m_state.Tasks().Size();
    const uint32_t nStart = m_pPlanner->PlanStart(*address);
    m_nStartTask = nStart;
    RecordSite(m_state, m_state.Tasks()[nStart].strLocalPath);
    m_state.Destination().NoteServer(m_state.g_strSiteFolder);
    CopyErrorPage(m_state);
    // A start address that an earlier site fetched is not fetched again.
    if (m_state.Tasks().Size() > nKnown)
        return true;
    if (m_state.Tasks().Final(nStart).fate == CCrawlTask::Fate::Saved)
        m_nKept += 1;
    return false;
}

void CSiteCrawler::Plan(uint32_t nTask)
{
    (m_state.Tasks()[nTask].nLevel == m_nLevel ? m_level : m_nextLevel).push_back(nTask);
}

bool CSiteCrawler::KnowsRobots(const CAddress& address)
{
    if (!m_settings.fetch.bObeyRobots)
        return true;
    const std::string server(address.Authority());
    if (m_state.Robots().contains(server))
        return true;
    auto it = m_robotsFetches.find(server);
    if (it == m_robotsFetches.end()) {
        auto fetch = std::make_unique<CRobotsFetch>();
        m_state.Transfers(m_settings).Add(std::string(address.Scheme()) + "://" + server + "/robots.txt", *fetch);
        m_robotsFetches.emplace(server, std::move(fetch));
        return false;
    }
    if (!it->second->bEnded)
        return false;
    const CRobots& robots = m_state.Robots().emplace(server, std::move(it->second->robots)).first->second;
    m_state.Transfers(m_settings).SetServerDelay(server, std::min(robots.CrawlDelayMs(), kMaxCrawlDelayMs));
    m_robotsFetches.erase(it);
    return true;
}

void CSiteCrawler::Begin(uint32_t nTask, const CAddress& address, int& nRow)
{
    CCrawlTask& task = m_state.Tasks()[nTask];
    task.state = CCrawlTask::State::Started;
    auto started = std::make_unique<CStarted>();
    if (!task.bStart && m_state.Destination().HoldsEarlierCopy(task.strLocalPath)) {
        // A file of an earlier capture into this destination: kept, not fetched.
        started->how = CStarted::OnDisk;
        m_started.emplace(nTask, std::move(started));
        return;
    }
    nRow = SetGridCell(m_state.view, address.Host(), 0, nRow + 1);
    task.nRow = nRow;
    SetGridCell(m_state.view, LastComponent(task.strLocalPath), 1, nRow);
    if (m_settings.fetch.bObeyRobots) {
        const CRobots& robots = m_state.Robots().at(std::string(address.Authority()));
        if (!robots.Allows(address.PathAndQuery())) {
            SetGridCell(m_state.view, "robots.txt", 2, nRow);
            started->how = CStarted::Disallowed;
            m_started.emplace(nTask, std::move(started));
            return;
        }
    }
    SetGridCell(m_state.view, "Connection", 2, nRow);
    started->pFetch = std::make_unique<CFetch>(
        m_state, nTask, nRow, m_settings.lMaxFileSize + 20000,
        CFetch::CPlanned{LastComponent(task.strLocalPath), task.bGenerated, m_settings.types});
    m_state.Transfers(m_settings).Add(task.strAddress, *started->pFetch);
    m_started.emplace(nTask, std::move(started));
}

void CSiteCrawler::Launch(int& nRow)
{
    // At most one connection's worth of tasks started ahead of the one processed next,
    // and never more than could still be saved (counting those the disk has not saved).
    const auto nWindow = static_cast<size_t>(std::max(1, m_settings.fetch.nConnections));
    while (m_nStart < m_level.size() && m_started.size() < nWindow &&
           m_state.g_nSavedFiles + static_cast<int64_t>(m_started.size() + m_processed.size()) <
               m_settings.nMaxFiles) {
        const uint32_t nTask = m_level[m_nStart];
        // Task addresses are normalised texts: they always parse.
        const CAddress address = *CAddress::Parse(m_state.Tasks()[nTask].strAddress);
        if (!KnowsRobots(address))
            return;
        Begin(nTask, address, nRow);
        ++m_nStart;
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

    CTransfers& transfers = m_state.Transfers(m_settings);
    CFileWriter& writer = m_state.Writer(m_settings);
    while (WithinLimits()) {
        RecordDone();
        Launch(nRow);
        if (m_nHead < m_level.size()) {
            const uint32_t nTask = m_level[m_nHead];
            m_state.nProgressTask = nTask;
            if (!IsReady(nTask)) {
                transfers.Run(m_deadline);
            } else if (m_processed.size() >= kMaxUnrecorded) {
                writer.WaitFor(*m_processed.front().pSave);  // the disk is behind
            } else {
                Process(nTask);
                m_started.erase(nTask);
                ++m_nHead;
            }
            continue;
        }
        if (!m_nextLevel.empty()) {
            m_level = std::move(m_nextLevel);
            m_nextLevel.clear();
            m_nHead = m_nStart = 0;
            ++m_nLevel;
        } else if (!m_processed.empty()) {
            writer.WaitFor(*m_processed.front().pSave);
        } else {
            break;
        }
    }
    // A stop or a limit cuts what is still under way; what was given to the disk is
    // saved and recorded, then the rows of what was cut say so.
    if (!m_started.empty() || !m_robotsFetches.empty())
        transfers.StopAll();
    const std::vector<int> cutRows = StartedRows();
    m_started.clear();
    m_robotsFetches.clear();
    for (; !m_processed.empty(); RecordDone())
        if (m_processed.front().pSave)
            writer.WaitFor(*m_processed.front().pSave);
    for (int nRow : cutRows) {
        SetGridCell(m_state.view, "cut", 4, nRow);
        m_state.view.EndRow(nRow);
    }
    m_state.nCut += static_cast<int64_t>(cutRows.size());
    ShowFigures();
    PatchLinks();
}

// The rows of the tasks started but not processed, in the order they were started.
std::vector<int> CSiteCrawler::StartedRows() const
{
    std::vector<int> rows;
    for (size_t i = m_nHead; i < m_nStart && i < m_level.size(); ++i) {
        auto it = m_started.find(m_level[i]);
        if (it != m_started.end() && it->second->how != CStarted::OnDisk)
            rows.push_back(m_state.Tasks()[m_level[i]].nRow);
    }
    return rows;
}

void CSiteCrawler::ShowFigures()
{
    CCaptureFigures figures;
    figures.nPlanned = static_cast<int64_t>(m_state.Tasks().Size());
    figures.nSaved = m_state.g_nSavedFiles;
    figures.nNotSaved = m_state.nNotSaved;
    figures.nBytes = m_state.Count(Counter::Volume);
    for (const auto& [nTask, started] : m_started)
        figures.nRunning += started->how == CStarted::Fetching && started->pFetch->outcome == CFetch::Outcome::Running;
    m_state.view.ShowFigures(figures);
}

std::string CSiteCrawler::StartCopy() const
{
    if (m_nStartTask == CFrontier::kNone)
        return {};
    const CCrawlTask& start = m_state.Tasks().Final(m_nStartTask);
    return start.fate == CCrawlTask::Fate::Saved ? start.strLocalPath : std::string();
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
    CCrawlTask& task = m_state.Tasks()[processed.nTask];
    if (processed.pSave)
        RecordSave(processed);
    task.state = CCrawlTask::State::Recorded;
    if (task.fate != CCrawlTask::Fate::Saved)
        m_state.nNotSaved += 1;
    if (!processed.bOnDisk)
        m_state.view.EndRow(task.nRow);
    ShowFigures();
}

void CSiteCrawler::Fail(uint32_t nTask, const std::string& strReason)
{
    CCrawlTask& task = m_state.Tasks()[nTask];
    task.fate = CCrawlTask::Fate::NotSaved;
    if (!strReason.empty())
        SetGridCell(m_state.view, strReason, 4, task.nRow);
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
    CCrawlTask& task = m_state.Tasks()[nTask];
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
        case CFetch::Outcome::Unresolved:
            RecordUnresolved(m_state, m_settings.lMaxFileSize, task.strAddress, fetch.answer.nAnnounced, task.nRow);
            Fail(nTask, "");
            break;
        case CFetch::Outcome::TooLarge:
            SetGridCell(m_state.view, "size > parameter ", 2, task.nRow);
            SetGridCell(m_state.view, std::to_string(m_settings.lMaxFileSize + 20000), 3, task.nRow);
            Fail(nTask, "");
            break;
        case CFetch::Outcome::WriteFailed:
            FailSave(nTask, {CSaveResult::Failed, fetch.nWriteError});
            break;
        case CFetch::Outcome::Failed:
            // A server that cannot be reached leaves the address unresolved, as a missing page does.
            ListUnresolved(m_state, task.strAddress);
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

void CSiteCrawler::ProcessAnswer(uint32_t nTask, CFetch& fetch)
{
    CFrontier& tasks = m_state.Tasks();
    CCrawlTask& task = tasks[nTask];
    std::optional<CAddress> final = std::move(fetch.finalAddress);
    if (!final)
        final = CAddress::Parse(task.strAddress);

    // A redirect: the answer belongs to where it came from.
    if (final->Text() != task.strAddress) {
        const uint32_t nOther = tasks.Find(final->Text());
        if (nOther != CFrontier::kNone && nOther != nTask && tasks.SetSameAs(nTask, nOther)) {
            task.fate = CCrawlTask::Fate::Saved;
            SetGridCell(m_state.view, "<-- Ok", 4, task.nRow);
            return;
        }
        tasks.AddAlias(final->Text(), nTask);
        if (task.bPage && !m_pPlanner->InSite(*final)) {
            Fail(nTask, "outside site");
            return;
        }
    }

    const bool bPage = fetch.kind == BodyKind::Html;
    std::string path;
    if (task.bGenerated) {
        path = task.strLocalPath;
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
        path = LocalPathOf(*final, nameKind, MaxLocalPath(m_state.g_strDestRoot));
    }
    if (path != task.strLocalPath) {
        task.strLocalPath = path;
        task.bMoved = true;
    }

    const std::string name = LastComponent(path);
    int nType = m_settings.types.TypeOfName(name);
    if (nType < 0 && !m_settings.types.KnowsExtension(name))
        nType = m_settings.types.TypeOfContent(fetch.answer.strContentType);

    // Pages are scanned and followed whether they are saved or not; style sheets only
    // when they are saved.
    std::vector<CFoundLink> links;
    if (bPage)
        links = ScanHtml(fetch.strContent);
    else if (fetch.kind == BodyKind::Css && nType >= 0)
        links = ScanCss(fetch.strContent);
    CLinkPlanner::CPlanned planned = m_pPlanner->Plan(links, *final, path, task.nLevel);
    std::vector<CPlacedName> placed;
    std::string text = links.empty() ? std::move(fetch.strContent)
                                     : RewriteLinks(fetch.strContent, links, planned.edits, placed);

    if (nType < 0 || (bPage && !PassesTokenFilter(m_settings.strTokens, name, text))) {
        task.fate = CCrawlTask::Fate::NotSaved;
        return;
    }

    // To the disk; recorded once saved. Links written while their target was open are
    // kept with the file, to be pointed at its final place at the end of the site.
    CProcessed& processed = m_processed.back();
    processed.nType = nType;
    for (size_t i = 0; i < placed.size(); ++i)
        if (planned.pending[i] != CFrontier::kNone)
            processed.patches.push_back({static_cast<uint32_t>(placed[i].nStart),
                                         static_cast<uint32_t>(placed[i].nLength), planned.pending[i],
                                         planned.final[i]});
    task.fate = CCrawlTask::Fate::Saved;  // unless the disk says otherwise
    CDestination& destination = m_state.Destination();
    if (fetch.pFile) {
        processed.nSize = fetch.pFile->Size();
        processed.pSave = m_state.Writer(m_settings).Give(
            [file = std::shared_ptr<CPartialFile>(std::move(fetch.pFile)), path = task.strLocalPath] {
                return file->Commit(path);
            });
    } else {
        processed.nSize = static_cast<int64_t>(text.size());
        processed.pSave = m_state.Writer(m_settings).Give(
            [&destination, content = std::move(text), path = task.strLocalPath] {
                return destination.Save(path, content);
            });
    }
}

void CSiteCrawler::RecordSave(CProcessed& processed)
{
    const uint32_t nTask = processed.nTask;
    CCrawlTask& task = m_state.Tasks()[nTask];
    const CSaveResult& result = processed.pSave->Result();
    if (result.outcome == CSaveResult::Failed) {
        FailSave(nTask, result);
        return;
    }
    m_nKept += 1;
    RecordFile(m_state, task.strLocalPath, task.strAddress,
               m_settings.types.CaptureTypes()[static_cast<size_t>(processed.nType)]);
    if (result.outcome == CSaveResult::Existed) {
        SetGridCell(m_state.view, "<-- Ok", 4, task.nRow);
        return;
    }
    m_state.g_nSavedFiles += 1;
    SetGridCell(m_state.view, "ok", 4, task.nRow);
    SetGridCell(m_state.view, m_state.g_strDestRoot + "/" + task.strLocalPath, 5, task.nRow);
    m_state.AddToCount(Counter::Files, 1);
    SetGridCell(m_state.view, std::to_string(processed.nSize), 3, task.nRow);
    m_state.AddToCount(Counter::Volume, processed.nSize);
    task.patches = std::move(processed.patches);
    if (!task.patches.empty())
        m_patched.push_back(nTask);
}

void CSiteCrawler::PatchLinks()
{
    const CFrontier& tasks = m_state.Tasks();
    const std::string errorPage = m_pPlanner->ErrorPage();
    std::vector<std::shared_ptr<const CFileWriter::CSave>> saves;
    for (uint32_t nTask : m_patched) {
        CCrawlTask& task = m_state.Tasks()[nTask];
        std::vector<CPatch> patches = std::move(task.patches);
        // A link stays as written when its target ended where the link says.
        std::erase_if(patches, [&](const CPatch& patch) {
            const CCrawlTask& target = tasks[patch.nTarget];
            const CCrawlTask& final = tasks.Final(patch.nTarget);
            return final.fate == CCrawlTask::Fate::Saved && (patch.bFinal || (&final == &target && !target.bMoved));
        });
        if (patches.empty())
            continue;
        std::string text;
        if (!m_state.Destination().Read(task.strLocalPath, text))
            continue;
        std::string patched;
        patched.reserve(text.size());
        size_t from = 0;
        for (const CPatch& patch : patches) {
            if (patch.nStart < from || patch.nStart + patch.nLength > text.size())
                continue;
            const std::string_view old = std::string_view(text).substr(patch.nStart, patch.nLength);
            const CCrawlTask& target = tasks.Final(patch.nTarget);
            patched.append(text, from, patch.nStart - from);
            if (target.fate == CCrawlTask::Fate::Saved) {
                const size_t hash = old.find('#');
                patched += LinkText(task.strLocalPath, target.strLocalPath, "");
                if (hash != std::string_view::npos)
                    patched += old.substr(hash);
            } else {
                patched += LinkText(task.strLocalPath, errorPage, "");
            }
            from = patch.nStart + patch.nLength;
        }
        patched.append(text, from);
        CDestination& destination = m_state.Destination();
        saves.push_back(m_state.Writer(m_settings).Give(
            [&destination, content = std::move(patched), path = task.strLocalPath] {
                return destination.Save(path, content, true);
            }));
    }
    m_patched.clear();
    for (const auto& save : saves) {
        m_state.Writer(m_settings).WaitFor(*save);
        if (save->Result().Fatal() && m_state.strFatal.empty())
            m_state.strFatal = save->Result().Reason();
    }
}
