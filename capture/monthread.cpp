#include "monthread.h"

#include <algorithm>

#include "CaptureContents.h"
#include "FetchSettings.h"
#include "FileSaver.h"
#include "ParamStore.h"
#include "ProcessValues.h"
#include "Report.h"
#include "SiteCrawler.h"
#include "StartAddress.h"
#include "StateReport.h"

namespace {
constexpr std::string_view kMarker = "_reprise.txt";
// The grid has 200 rows; the crawl starts again at row 1 when it reaches 198.
constexpr int kLastGridRow = 198;
}  // namespace

monthread::~monthread()
{
    Wait();
}

void monthread::Setup(CCaptureView& view, int nMaxLevels, int nMaxFiles, int nMaxMinutes, int nCollectEmail,
                      int64_t lMaxFileSize, std::string strPath, std::time_t timeStart)
{
    m_pView = &view;
    m_nMaxLevels = nMaxLevels;
    m_nMaxFiles = nMaxFiles;
    m_nMaxMinutes = nMaxMinutes;
    m_nCollectEmail = nCollectEmail;
    m_lMaxFileSize = lMaxFileSize;
    m_strPath = std::move(strPath);
    m_timeStart = timeStart;
}

void monthread::ResumeThread()
{
    m_thread = std::thread([this] { Run(); });
}

void monthread::Wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

void monthread::RequestStop()
{
    m_stop.request_stop();
}

void monthread::Crawl(CCaptureView& view, const CCrawlSettings& settings, int& nRow)
{
    // A new capture begins a new state: what an earlier one kept is no longer its own.
    std::unique_ptr<CCaptureStore> store = OpenCaptureState(m_strPath, settings.mode == CaptureMode::New, true);
    CCrawlState state(view, settings, *store, m_stop.get_token());
    state.ShowCounts();
    const int nLines = view.AddressLineCount();
    for (int i = 0; i < nLines && !m_stop.stop_requested() && state.strFatal.empty(); ++i) {
        const std::string strStart = StartAddress(view.AddressLine(i));
        if (strStart.empty())
            continue;
        // Each site writes the grid from its first row again.
        nRow = 0;
        CSiteCrawler site(state);
        site.Crawl(strStart, nRow);
        if (site.GaveNothing() && !m_stop.stop_requested() && state.strFatal.empty())
            m_outcome.emptyStarts.push_back(strStart);
    }
    state.Checkpoint(true);
    m_outcome.nFiles = state.Count(Counter::Files);
    m_outcome.strFatal = state.strFatal;
    m_outcome.nFatalFiles = state.nFatalFiles;
    m_outcome.changes = state.changes;

    CReportSummary summary;
    summary.types = settings.types.CaptureTypes();
    summary.counts = {state.Count(Counter::Files), state.Count(Counter::Unresolved), state.Count(Counter::Volume)};
    summary.strIncomplete = state.strFatal;
    summary.bEmail = settings.nCollectEmail == 1;
    summary.now = std::time(nullptr);
    summary.strAppDir = g_szAppDir;
    CStateReport source(*store);
    m_outcome.unwrittenReports = state.unwritten;
    for (const std::string& note : WriteReports(state.destination, source, summary))
        m_outcome.unwrittenReports.push_back(note);
}

int monthread::Run()
{
    CCaptureView& view = *m_pView;
    CParamStore store;
    store.CreateEmpty(kMarker, g_szAppDir);

    store.ReadLimits(m_lMaxFileSize, m_nMaxLevels, m_nMaxFiles, m_nMaxMinutes, m_nCollectEmail);
    m_lMaxFileSize = m_overrides.lMaxFileSize.value_or(m_lMaxFileSize);
    m_nMaxLevels = m_overrides.nMaxLevels.value_or(m_nMaxLevels);
    m_nMaxFiles = m_overrides.nMaxFiles.value_or(m_nMaxFiles);
    m_nMaxMinutes = m_overrides.nMaxMinutes.value_or(m_nMaxMinutes);
    m_nCollectEmail = m_overrides.nCollectEmail.value_or(m_nCollectEmail);

    CCrawlSettings settings;
    store.ReadTokens(settings.strTokens);
    settings.fetch = ReadFetchSettings(g_szAppDir);
    settings.fetch.nConnections = m_overrides.nConnections.value_or(settings.fetch.nConnections);
    settings.fetch.nDelayMs = m_overrides.nDelayMs.value_or(settings.fetch.nDelayMs);
    settings.fetch.bObeyRobots = m_overrides.bObeyRobots.value_or(settings.fetch.bObeyRobots);
    settings.fetch.bRender = m_overrides.bRender.value_or(settings.fetch.bRender);
    store.ReadForms(settings.strForms);

    CDestination(m_strPath).ClearPartialFiles();
    settings.mode = m_mode;
    settings.types = ReadCaptureFileTypes();
    settings.lMaxFileSize = m_lMaxFileSize;
    settings.nMaxLevels = m_nMaxLevels;
    settings.nMaxFiles = m_nMaxFiles;
    settings.nMaxMinutes = m_nMaxMinutes;
    settings.nCollectEmail = m_nCollectEmail;
    settings.timeStart = m_timeStart;
    settings.strDest = m_strPath;
    settings.strAppDir = g_szAppDir;

    int nRow = 0;
    try {
        Crawl(view, settings, nRow);
    } catch (const CStoreError& error) {
        if (error.DiskFull())
            m_outcome.strFatal = CSaveResult{CSaveResult::Failed, ENOSPC}.Reason();
        else
            m_outcome.strStateError = error.what();
    }
    m_outcome.bStopped = m_stop.stop_requested();
    CDestination(m_strPath).ClearPartialFiles();
    view.SetProgress(0.1f);
    const int t = std::min(nRow, kLastGridRow);
    view.SetCell(t + 1, 1, "Terminated");
    view.SetTopRow(std::max(t, 1));
    view.ShowIdle();
    // A capture that was stopped, or could not go on, stays marked as broken off.
    if (!m_outcome.bStopped && m_outcome.strFatal.empty() && m_outcome.strStateError.empty()) {
        try {
            store.Remove(kMarker, g_szAppDir);
        } catch (const CFileException&) {
            // The marker is gone already (or cannot go): the capture ends all the same.
        }
    }
    view.StopElapsedTimer();
    view.EndOfCapture();
    return 0;
}
