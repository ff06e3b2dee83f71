#pragma once
#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

#include "CrawlView.h"
#include "FetchSettings.h"
#include "FileSaver.h"
#include "FileTypes.h"
#include "Robots.h"
#include "SiteValues.h"

// 1 while a capture runs, for the window's controls. Stopping a capture is asked
// through the stop token the crawl is given, not through this flag.
extern std::atomic<int> g_bCapturing;

class CTransferObserver;

// The limits and filters of a capture.
struct CCrawlSettings {
    int64_t lMaxFileSize = 0;
    std::string strTokens;  // "Mots.txt": tokens separated by CR or LF
    CFileTypes types;       // "_mime.txt"
    int nMaxLevels = 0;
    int nMaxFiles = 0;
    int nMaxMinutes = 0;
    int nCollectEmail = 0;
    std::time_t timeStart = 0;
    std::string strDest;  // the destination root folder
    CFetchSettings fetch;
    int nRetryPauseMs = 1000;  // the first pause before a failed request is asked again
    CTransferObserver* pArchive = nullptr;  // sees every transfer (a web archive), or none
};

class CFileWriter;
class CFrontier;
class CReportLines;
class CTransfers;

// Everything the sites of one capture share. Only the worker thread touches it, but
// for the stop token, which any thread may trigger.
class CCrawlState : public CSiteValues {
public:
    // captureDir: where the report files lie; appDir: where "_Erreur.htm" is copied
    // from; programList: the programmed-forms list, lines separated by CR/LF.
    CCrawlState(CCrawlView& view, std::string captureDir, std::string appDir, std::string programList,
                std::stop_token stop = {});
    ~CCrawlState();
    CCrawlState(const CCrawlState&) = delete;
    CCrawlState& operator=(const CCrawlState&) = delete;

    CCrawlView& view;
    const std::string g_szCaptureDir;
    const std::string g_szAppDir;
    const std::string g_strProgramList;
    const std::stop_token stop;

    int g_nReadBlock = 1024;
    int64_t g_nSavedFiles = 0;
    // Number for the next generated local name; one count for the whole capture, so
    // that an address keeps its generated name whichever site meets it again.
    int g_nGenName = 1;

    // The counters of the window: each change is shown through the view.
    int64_t Count(Counter which) const;
    void AddToCount(Counter which, int64_t n);
    void ResetCounts();  // all three to 0, shown

    CFrontier& Tasks() { return *m_pTasks; }
    // The destination of the capture: set with the first site's values.
    CDestination& Destination();
    CReportLines& Records() { return *m_pRecords; }
    // Made at the first fetch, with the capture's fetch settings.
    CTransfers& Transfers(const CCrawlSettings& settings);
    // Saves the capture's files on a thread of its own; each save done wakes the transfers.
    CFileWriter& Writer(const CCrawlSettings& settings);
    // Each server's robots.txt, once fetched.
    std::unordered_map<std::string, CRobots>& Robots() { return m_robots; }

    // Why the capture ended before its end (a disk that cannot take more files); empty
    // otherwise. The files that could not be saved for that reason.
    std::string strFatal;
    int64_t nFatalFiles = 0;

    // The task whose transfer the progress bar follows.
    uint32_t nProgressTask = UINT32_MAX;

private:
    int64_t m_counts[3] = {0, 0, 0};
    std::unique_ptr<CFrontier> m_pTasks;
    std::unique_ptr<CReportLines> m_pRecords;
    std::unique_ptr<CDestination> m_pDestination;
    std::unordered_map<std::string, CRobots> m_robots;
    std::unique_ptr<CTransfers> m_pTransfers;
    std::unique_ptr<CFileWriter> m_pWriter;  // goes before the transfers it wakes
    // Declared last, so it goes first, before the transfers it wakes.
    std::unique_ptr<std::stop_callback<std::function<void()>>> m_pWake;
};
