#include "monthread.h"

#include <algorithm>
#include <system_error>

#include "ParamStore.h"
#include "ProcessValues.h"
#include "Report.h"
#include "SiteCrawler.h"
#include "StartAddress.h"

namespace {
constexpr std::string_view kMarker = "_reprise.txt";
// The grid has 200 rows; the crawl starts again at row 1 when it reaches 198.
constexpr int kLastGridRow = 198;
// Room for the deepest crawl the settings allow (99999 levels, a few hundred bytes each).
constexpr size_t kStackSize = size_t{256} << 20;
}  // namespace

monthread::~monthread()
{
    Wait();
}

void monthread::Setup(CCaptureView& view, int nMaxLevels, int nMaxFiles, int nMaxMinutes, int nCollectEmail,
                      int32_t lMaxFileSize, std::string strPath, std::time_t timeStart)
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
    // The crawl is one recursion per link level and the settings allow 99999 levels:
    // a stack the size of a plain thread's would overflow on a deep site. The room is
    // only reserved; what the crawl does not reach costs no memory.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kStackSize);
    auto routine = [](void* self) -> void* {
        static_cast<monthread*>(self)->Run();
        return nullptr;
    };
    const int error = pthread_create(&m_thread, &attr, routine, this);
    pthread_attr_destroy(&attr);
    if (error != 0)
        throw std::system_error(error, std::generic_category(), "cannot start the capture thread");
    m_bStarted = true;
}

void monthread::Wait()
{
    if (m_bStarted)
        pthread_join(m_thread, nullptr);
    m_bStarted = false;
}

void monthread::RequestStop()
{
    g_bCapturing = 0;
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
    // The capture keeps its own copy of the forms list: the window's thread may
    // rewrite the process-wide one (options dialog) while this one crawls.
    std::string strForms;
    store.ReadForms(strForms);
    CCrawlState state(view, m_strPath, g_szAppDir, strForms);
    state.ResetCounts();

    settings.types = BeginReport(m_strPath, m_nCollectEmail);
    settings.lMaxFileSize = m_lMaxFileSize;
    settings.nMaxLevels = m_nMaxLevels;
    settings.nMaxFiles = m_nMaxFiles;
    settings.nMaxMinutes = m_nMaxMinutes;
    settings.nCollectEmail = m_nCollectEmail;
    settings.timeStart = m_timeStart;
    settings.strDest = m_strPath;

    int nRow = 0;
    std::string strLocalName;  // not reset between addresses
    const int nLines = view.AddressLineCount();
    for (int i = 0; i < nLines; ++i) {
        std::string strUrls = StartAddress(view.AddressLine(i));
        if (strUrls.empty() || g_bCapturing != 1)
            continue;
        nRow = 0;
        CSiteCrawler(state, settings, strUrls, strLocalName, 0, nRow);
    }

    view.SetProgress(0.1f);
    EndReport(m_strPath, m_nCollectEmail, settings.types,
              {state.Count(Counter::Files), state.Count(Counter::Unresolved), state.Count(Counter::Volume)});
    const int t = std::min(nRow, kLastGridRow);
    view.SetCell(t + 1, 1, "Terminated");
    view.SetTopRow(std::max(t, 1));
    view.ShowIdle();
    if (g_bCapturing == 1) {
        try {
            store.Remove(kMarker, g_szAppDir);
        } catch (const CFileException&) {
            // The marker is gone already (or cannot go): the capture ends all the same.
        }
    }
    view.StopElapsedTimer();
    g_bCapturing = 0;
    view.EndOfCapture();
    return 0;
}
