#pragma once
#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "CrawlView.h"
#include "SiteValues.h"

// 1 while a capture runs; cleared (by Stop, Quit, closing, or the worker's own end) to
// ask the worker and the crawl to stop. Shared between the window's thread and the worker.
extern std::atomic<int> g_bCapturing;

// The inputs that every crawl step hands unchanged to the steps below it.
struct CCrawlSettings {
    int32_t lMaxFileSize = 0;
    std::string strTokens;           // "Mots.txt": tokens separated by CR or LF
    std::vector<std::string> types;  // the capture type list, in "_mime.txt" order
    int nMaxLevels = 0;
    int nMaxFiles = 0;
    int nMaxMinutes = 0;
    int nCollectEmail = 0;
    std::time_t timeStart = 0;
    std::string strDest;  // the destination root folder, as typed
};

class CHttpClient;
class CNameMap;

// Everything the steps of one capture share. Only the worker thread touches it.
// Created once per capture; the site values (CSiteValues) are set by the first step
// of each start address.
class CCrawlState : public CSiteValues {
public:
    // captureDir: where the report files lie; appDir: where "_Erreur.htm" is copied
    // from; programList: the programmed-forms list, lines separated by CR/LF.
    CCrawlState(CCrawlView& view, std::string captureDir, std::string appDir, std::string programList);
    ~CCrawlState();
    CCrawlState(const CCrawlState&) = delete;
    CCrawlState& operator=(const CCrawlState&) = delete;

    CCrawlView& view;
    const std::string g_szCaptureDir;
    const std::string g_szAppDir;
    const std::string g_strProgramList;

    int g_nLinkTableSize = 1000;
    int g_nReadBlock = 1024;
    int g_nLevel = 0;
    int g_nSavedFiles = 0;

    // Number for the next generated local name, 1 at each start address.
    int g_nGenName = 1;

    // The counters of the window: each change is shown through the view.
    int64_t Count(Counter which) const;
    void AddToCount(Counter which, int64_t n);
    void ResetCounts();  // all three to 0, shown

    CNameMap& NameMap();
    CHttpClient& Http();  // connections and DNS answers reused across the capture

private:
    int64_t m_counts[3] = {0, 0, 0};
    std::unique_ptr<CNameMap> m_pNameMap;
    std::unique_ptr<CHttpClient> m_pHttp;  // made at the first fetch
};
