/*
 * Runs one capture on a worker thread. Setup stores the view, folders, limits and start time, and
 * SetOverrides and SetMode may follow before ResumeThread starts Run. Run merges the settings
 * files, the caller's limits and the overrides into one CCrawlSettings, opens the capture state
 * and, when asked, the web archive, then hands over to Crawl. Crawl walks the address lines one
 * site at a time through a shared CCrawlState, then writes the report pages from the stored state.
 * Results gather in m_outcome, read after Wait. RequestStop flags the stop_source whose token the
 * crawl state holds.
 */
#include "monthread.h"

#include <chrono>
#include <memory>

#include "CaptureContents.h"
#include "FetchSettings.h"
#include "Destination.h"
#include "ParamStore.h"
#include "RenderError.h"
#include "Report.h"
#include "SiteCrawler.h"
#include "StartAddress.h"
#include "StateReport.h"
#include "WarcArchive.h"

namespace {
// Name of the marker file in the application folder. It is created once the capture state opens,
// and removed only when Run ends with no stop and no error, so a leftover marker means a capture
// broken off.
constexpr std::string_view kMarker = "_reprise.txt";

// The warcinfo fields of the capture: its start addresses, limits and fetch settings.
std::string ArchiveInfo(CCaptureView& view, const CCrawlSettings& settings)
{
    std::string info;
    // A line that yields an empty start address adds no field; each other line gives one
    // CRLF-ended start field.
    for (int i = 0; i < view.AddressLineCount(); ++i)
        if (const std::string start = StartAddress(view.AddressLine(i)); !start.empty())
            info += "start: " + start + "\r\n";
    // Limits go in as plain decimals, so nMaxLevels 2 gives "levels: 2"; robots is written as obey
    // or ignore rather than as a flag.
    info += "levels: " + std::to_string(settings.nMaxLevels) + "\r\nfiles: " + std::to_string(settings.nMaxFiles) +
            "\r\nminutes: " + std::to_string(settings.nMaxMinutes) +
            "\r\nmax-size: " + std::to_string(settings.lMaxFileSize) +
            "\r\nconnections: " + std::to_string(settings.fetch.nConnections) +
            "\r\ndelay-ms: " + std::to_string(settings.fetch.nDelayMs) +
            "\r\nrobots: " + (settings.fetch.bObeyRobots ? "obey" : "ignore") +
            "\r\nhttp-header-user-agent: HTTPConnect\r\n";
    return info;
}
}  // namespace

monthread::~monthread()
{
    // Joins a still-running thread, so the std::thread member is never destroyed while joinable,
    // which would end the program.
    Wait();
}

void monthread::Setup(CCaptureView& view, std::string strAppFolder, const CCaptureLimits& limits, std::string strPath,
                      std::time_t timeStart)
{
    // Only a pointer is kept, so the view must outlive the run.
    m_pView = &view;
    m_strAppFolder = std::move(strAppFolder);
    m_limits = limits;
    m_strPath = std::move(strPath);
    m_timeStart = timeStart;
}

void monthread::ResumeThread()
{
    // The lambda captures this, so the worker must stay alive until Wait returns.
    m_thread = std::thread([this] { Run(); });
}

void monthread::Wait()
{
    // joinable is false before ResumeThread and after a join, so Wait returns at once then and may
    // be called again.
    if (m_thread.joinable())
        m_thread.join();
}

void monthread::RequestStop()
{
    // Only sets the flag; the loop in Crawl and the state built with this source's token react to
    // it.
    m_stop.request_stop();
}

void monthread::Crawl(CCaptureView& view, const CCrawlSettings& settings, CCaptureStore& store, int& nRow)
{
    CReportSummary summary;
    summary.types = settings.types.CaptureTypes();
    summary.bEmail = settings.nCollectEmail == 1;
    summary.strAppDir = m_strAppFolder;
    LeftOut openWhy = LeftOut::Stopped;
    // Copied out of the state so the destination root survives the inner block.
    std::string strRoot;
    {
        // The state's scope ends before the reports, so its tasks are freed first.
        CCrawlState state(view, settings, store, m_stop.get_token());
        state.ShowCounts();
        const int nLines = view.AddressLineCount();
        // Ends early on a stop or on the first fatal error, e.g. a full disk during the first of
        // three lines leaves the other two uncrawled.
        for (int i = 0; i < nLines && !m_stop.stop_requested() && state.strFatal.empty(); ++i) {
            const std::string strStart = StartAddress(view.AddressLine(i));
            if (strStart.empty())
                continue;
            // The sites follow one another in the grid.
            CSiteCrawler site(state);
            // nRow is passed on by reference; Run later writes Terminated one row below where the
            // crawl left it.
            site.Crawl(strStart, nRow);
            // An empty start counts only when neither a stop nor a fatal error explains it.
            if (site.GaveNothing() && !m_stop.stop_requested() && state.strFatal.empty())
                m_outcome.emptyStarts.push_back(strStart);
            // Only the first site that has a start copy is kept, as a full path under the
            // destination root.
            if (const std::string copy = site.StartCopy(); !copy.empty() && m_outcome.strStartCopy.empty())
                m_outcome.strStartCopy = JoinPath(state.destination.Root(), copy);
        }
        state.Settle();
        m_outcome.nFiles = state.Count(Counter::Files);
        m_outcome.strFatal = state.strFatal;
        m_outcome.nFatalFiles = state.nFatalFiles;
        m_outcome.changes = state.changes;
        // In order: task count, files saved, files not saved, volume, and zero transfers under
        // way, since nothing runs after Settle.
        m_outcome.figures = {static_cast<int64_t>(state.tasks.Size()), state.Count(Counter::Files), state.nNotSaved,
                             state.Count(Counter::Volume), 0};
        m_outcome.nCut = state.nCut;
        m_outcome.unwrittenReports = state.unwritten;
        summary.counts = {state.Count(Counter::Files), state.Count(Counter::Unresolved), state.Count(Counter::Volume)};
        summary.strIncomplete = state.strFatal;
        // Only an update passes its changes to the report.
        if (settings.mode == CaptureMode::Update)
            summary.changes = state.changes;
        openWhy = state.openWhy;
        strRoot = state.destination.Root();
    }
    // The crawl's tasks are gone before the reports gather theirs from the state: a large
    // capture does not hold both.
    summary.now = std::time(nullptr);
    // A fresh destination on the saved root, since the state's own went with the block.
    CDestination destination(strRoot);
    // Reads the capture store rather than the crawl state, so it works after the state is gone.
    CStateReport source(store, openWhy);
    // Report files that failed are appended after those the crawl already noted.
    for (const std::string& note : WriteReports(destination, source, summary))
        m_outcome.unwrittenReports.push_back(note);
    m_outcome.leftOut = source.LeftOutCounts();
}

int monthread::Run()
{
    const auto started = std::chrono::steady_clock::now();
    CCaptureView& view = *m_pView;
    CParamStore store;

    // The override wins over the limits' value, and either way the setting becomes 1 or 0.
    const int nCollectEmail = m_overrides.bCollectEmail.value_or(m_limits.bCollectEmail) ? 1 : 0;
    CCrawlSettings settings;
    store.ReadTokens(settings.strTokens, m_strAppFolder);
    // The file is read first; each override then replaces its field only when set.
    settings.fetch = ReadFetchSettings(m_strAppFolder);
    settings.fetch.nConnections = m_overrides.nConnections.value_or(settings.fetch.nConnections);
    settings.fetch.nDelayMs = m_overrides.nDelayMs.value_or(settings.fetch.nDelayMs);
    settings.fetch.bObeyRobots = m_overrides.bObeyRobots.value_or(settings.fetch.bObeyRobots);
    settings.fetch.bRender = m_overrides.bRender.value_or(settings.fetch.bRender);
    settings.fetch.outsideLinks = m_overrides.outsideLinks.value_or(settings.fetch.outsideLinks);
    store.ReadForms(settings.strForms, m_strAppFolder);

    settings.mode = m_mode;
    settings.types = ReadCaptureFileTypes(m_strAppFolder);
    // An override such as nMaxFiles 5 beats a limit of 100; with no override the caller's limit
    // stays.
    settings.lMaxFileSize = m_overrides.lMaxFileSize.value_or(m_limits.lMaxFileSize);
    settings.nMaxLevels = m_overrides.nMaxLevels.value_or(m_limits.nMaxLevels);
    settings.nMaxFiles = m_overrides.nMaxFiles.value_or(m_limits.nMaxFiles);
    settings.nMaxMinutes = m_overrides.nMaxMinutes.value_or(m_limits.nMaxMinutes);
    settings.nCollectEmail = nCollectEmail;
    settings.timeStart = m_timeStart;
    settings.strDest = m_strPath;
    settings.strAppDir = m_strAppFolder;

    // Closed once the crawl and its transfers are gone.
    std::unique_ptr<CWarcArchive> archive;
    // Declared outside the try so the closing steps below can tell whether the state and the
    // archive were opened.
    std::unique_ptr<CCaptureStore> captureState;
    int nRow = 0;
    try {
        // Held for the whole run (a new capture begins a new one): a second capture into
        // the destination is refused here, before it touches anything there.
        captureState = OpenCaptureState(m_strPath, settings.mode == CaptureMode::New, true);
        // Marked as broken off until it ends whole; one whose state cannot be opened
        // (damaged, or held by another capture) never began.
        store.CreateEmpty(kMarker, m_strAppFolder);
        // Partial files from an earlier run go before the crawl, and again after it.
        CDestination(m_strPath).ClearPartialFiles();
        std::optional<std::string> warcName = m_overrides.strWarc;
        if (!warcName && settings.fetch.bWarc)
            warcName = "";  // the destination folder's own name
        if (warcName) {
            // When Open gives no archive, its reason is in strArchiveError and the test below
            // skips the crawl.
            archive = CWarcArchive::Open({ArchiveBase(m_strPath, *warcName), ArchiveInfo(view, settings)},
                                         m_outcome.strArchiveError);
            settings.pArchive = archive.get();
        }
        // Crawls when the archive opened or none was asked for.
        if (archive || !warcName)
            Crawl(view, settings, *captureState, nRow);
    } catch (const CStoreError& error) {
        // A full disk becomes a fatal reason worded as a failed save; any other store error is a
        // state error.
        if (error.DiskFull())
            m_outcome.strFatal = CSaveResult{CSaveResult::Failed, ENOSPC}.Reason();
        else
            m_outcome.strStateError = error.what();
    } catch (const CRenderError& error) {
        m_outcome.strRenderError = error.what();
    }
    // Closed after the crawl's scope, so every record is in; a failed close replaces any earlier
    // archive error.
    if (archive && !archive->Close())
        m_outcome.strArchiveError = archive->Error();
    m_outcome.nMilliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    // Read after the crawl, so a stop asked at any point counts.
    m_outcome.bStopped = m_stop.stop_requested();
    // Only when the state opened; if another capture holds it, its partial files stay untouched.
    if (captureState)
        CDestination(m_strPath).ClearPartialFiles();
    view.SetProgress(0.1f);
    // One row below the crawl's last row; row 1 when no crawl ran.
    view.SetCell(nRow + 1, 1, "Terminated");
    view.ShowIdle();
    // A capture that was stopped, or could not go on, stays marked as broken off.
    if (!m_outcome.bStopped && m_outcome.strFatal.empty() && m_outcome.strStateError.empty() &&
        m_outcome.strRenderError.empty() && m_outcome.strArchiveError.empty()) {
        try {
            store.Remove(kMarker, m_strAppFolder);
        } catch (const CFileException&) {
            // The marker is gone already (or cannot go): the capture ends all the same.
        }
    }
    // EndOfCapture comes last, after the timer stops.
    view.StopElapsedTimer();
    view.EndOfCapture();
    return 0;
}
