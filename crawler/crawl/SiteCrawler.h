#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "CrawlState.h"
#include "FileWriter.h"
#include "Frontier.h"
#include "LinkPlanner.h"

class CFetch;
class CRobotsFetch;

// The crawl of one start address: a loop over a frontier of tasks, in order of level
// (a page's files share its level, the pages it links to come one level deeper, each
// level in document order). Transfers run several at once, but every task is processed
// and recorded in frontier order (fetch, then scan and rewrite, then grid, counters,
// report lines and files), so the copy does not depend on how many run at once.
//
// The crawl ends when the frontier is empty, when a limit is reached (files, minutes:
// transfers in flight are cut), when the stop token is triggered, or when the disk
// cannot take more files. Then every link written while its target was open is
// pointed at the target's final place, or at "_Erreur.htm" when it was not saved.
class CSiteCrawler {
public:
    CSiteCrawler(CCrawlState& state, const CCrawlSettings& settings);
    ~CSiteCrawler();
    CSiteCrawler(const CSiteCrawler&) = delete;
    CSiteCrawler& operator=(const CSiteCrawler&) = delete;

    // strStart: a start address (with its scheme). nRow: the grid row in use, counted on
    // across sites. Nothing at all (no row, no record) when a limit is already reached.
    void Crawl(const std::string& strStart, int& nRow);

    // The crawl began (no limit held it back) and the copy holds no file of the site,
    // neither written now nor kept from an earlier capture.
    bool GaveNothing() const { return m_bBegun && m_nKept == 0; }

private:
    struct CStarted;
    // A task processed, recorded once its file is saved (or at once, without one).
    struct CProcessed {
        uint32_t nTask = 0;
        bool bOnDisk = false;
        std::shared_ptr<const CFileWriter::CSave> pSave = nullptr;
        int nType = -1;
        int64_t nSize = 0;
        std::vector<CPatch> patches = {};
    };
    // Tasks processed but not yet recorded: the disk may be this far behind.
    static constexpr size_t kMaxUnrecorded = 64;
    bool WithinLimits() const;
    bool SetUpSite(const std::string& strStart, int& nRow);
    void Plan(uint32_t nTask);
    void Launch(int& nRow);
    bool KnowsRobots(const CAddress& address);
    void Begin(uint32_t nTask, const CAddress& address, int& nRow);
    bool IsReady(uint32_t nTask) const;
    void Process(uint32_t nTask);
    void ProcessAnswer(uint32_t nTask, CFetch& fetch);
    void RecordDone();
    void Record(CProcessed& processed);
    void RecordSave(CProcessed& processed);
    void Fail(uint32_t nTask, const std::string& strReason);
    void FailSave(uint32_t nTask, const CSaveResult& result);
    void PatchLinks();

    CCrawlState& m_state;
    const CCrawlSettings& m_settings;
    std::unique_ptr<CLinkPlanner> m_pPlanner;
    std::chrono::steady_clock::time_point m_deadline;

    std::vector<uint32_t> m_level;      // this level's tasks, in order
    std::vector<uint32_t> m_nextLevel;  // the next level's, as they are planned
    size_t m_nHead = 0;                 // the next task to process
    size_t m_nStart = 0;                // the next task to start
    int m_nLevel = 0;
    std::unordered_map<uint32_t, std::unique_ptr<CStarted>> m_started;
    std::deque<CProcessed> m_processed;
    std::unordered_map<std::string, std::unique_ptr<CRobotsFetch>> m_robotsFetches;
    std::vector<uint32_t> m_patched;  // tasks of this site whose saved file has pending links
    bool m_bBegun = false;
    int64_t m_nKept = 0;
};
