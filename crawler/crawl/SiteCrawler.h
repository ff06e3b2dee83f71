#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "CrawlState.h"
#include "FileWriter.h"
#include "LevelQueue.h"
#include "LinkPlanner.h"
#include "ReadAhead.h"
#include "Site.h"
#include "TaskRecord.h"

class CFetch;
class CRenderStep;
class CRobotsFetch;

// The crawl of one start address: a loop over the site's frontier of tasks, level by
// level (a page's files share its level, the pages it links to come one level deeper,
// each level in document order). Transfers run several at once and tasks are started
// ahead of their turn, but every task is processed and recorded in frontier order
// (fetch, then scan and rewrite, then grid, counters, report lines and files), so the
// copy does not depend on how many run at once or how fast each answer comes.
//
// The crawl ends when the frontier is empty, when a limit is reached (files, minutes:
// transfers in flight are cut), when the stop token is triggered, or when the disk
// cannot take more files. Then every link written while its target was open is
// pointed at the target's final place, or at "_Erreur.htm" when it was not saved.
class CSiteCrawler {
public:
    explicit CSiteCrawler(CCrawlState& state);
    ~CSiteCrawler();
    CSiteCrawler(const CSiteCrawler&) = delete;
    CSiteCrawler& operator=(const CSiteCrawler&) = delete;

    // strStart: a start address (with its scheme). nRow: the grid row in use, counted on
    // across sites. Nothing at all (no row, no record) when a limit is already reached.
    void Crawl(const std::string& strStart, int& nRow);

    // The crawl began (no limit held it back) and the copy holds no file of the site,
    // neither written now nor kept from an earlier capture.
    bool GaveNothing() const { return m_bBegun && m_nKept == 0; }
    // Where the copy of the start address lies below the destination, when it was saved
    // (now or by an earlier capture); empty otherwise.
    std::string StartCopy() const;

private:
    struct CStarted;
    struct CHashes {
        uint64_t nFile = 0;
        uint64_t nBody = 0;
    };
    // A task processed, recorded once its file is saved (or at once, without one).
    struct CProcessed {
        uint32_t nTask = 0;
        std::shared_ptr<const CFileWriter::CSave> pSave = nullptr;
        int nType = -1;
        int64_t nSize = 0;
        std::vector<CPatch> patches = {};
        int64_t nNotFollowed = 0;  // links of the text past the cap on new tasks
        bool bReplayed = false;    // recorded by an earlier run
        bool bLinksChanged = false;
        bool bCut = false;         // its transfer was cut: nothing is sure of it
        std::optional<CStoredTask> previous;  // as its CStarted read it
        // What the state keeps of it:
        int nStatus = 0;  // the answer's; 0 when none came or nothing of it was kept
        std::string strReason;
        std::string strETag, strLastModified;
        uint64_t nHash = 0;      // of the file as written
        uint64_t nBodyHash = 0;  // of the body as the server sent it
        // A save's hashes, taken by the writer, off the crawl's thread: nHash and nBodyHash
        // once it is done.
        std::shared_ptr<const CHashes> pHashes = nullptr;
        int64_t nHeldBytes = 0;  // held for the writer
        std::vector<CLinkRecord> links;
        std::string strEmails;
        std::string strRendered;  // what its row says of its scripts, when they ran
    };
    // The status kept for a task decided without asking the server (robots.txt).
    static constexpr int kDecidedWithoutAnswer = -1;
    // Tasks processed but not yet recorded, and their bytes: the disk may be this far
    // behind, and no further.
    static constexpr size_t kMaxUnrecorded = 64;
    static constexpr int64_t kMaxUnrecordedBytes = int64_t{32} << 20;
    bool DiskIsBehind() const;

    bool WithinLimits() const;
    bool SetUpSite(const std::string& strStart, int& nRow);
    uint32_t SiteNumber(std::string_view start);
    void Meet(uint32_t nTask, bool bNew, int nLevel);
    CTransfers::Request RequestOf(const CCrawlTask& task, const CStoredTask* kept, uint64_t nOrder);
    static bool WasDoneBefore(const CCrawlTask& task);
    void ReadAhead();
    void Launch(int& nRow);
    bool MayStartAhead() const;
    bool KnowsRobots(const CAddress& address);
    void Begin(uint32_t nTask, uint64_t nOrder, int& nRow);
    bool IsReady(uint32_t nTask) const;
    void Process(uint32_t nTask);
    // servedHash: the body's as the server sent it, when known already.
    void ProcessAnswer(CProcessed& processed, CFetch& fetch, std::optional<uint64_t> servedHash);
    void ProcessRedirect(CProcessed& processed, CFetch& fetch);
    void Replay(CProcessed& processed);
    void KeepPrevious(CProcessed& processed);
    void RecordDone();
    void Record(CProcessed& processed);
    void RecordSave(CProcessed& processed);
    // The task is not saved, for the reason the state keeps; the row shows it in its
    // "saved" column unless the row says it otherwise.
    void Fail(CProcessed& processed, LeftOut why, const std::string& strReason, bool bInRow = true);
    // Why the crawl ended before its frontier was empty.
    LeftOut EndReason() const;
    void FailSave(CProcessed& processed, const CSaveResult& result);
    void PatchLinks();
    std::vector<int> StartedRows() const;
    void ShowFigures();

    CCrawlState& m_state;
    const CCrawlSettings& m_settings;
    std::optional<CSite> m_site;
    uint32_t m_nSite = 0;  // its number in the state
    std::unique_ptr<CLinkPlanner> m_pPlanner;
    std::chrono::steady_clock::time_point m_deadline;
    // The transfers are looked at between two answers at most this often.
    static constexpr std::chrono::microseconds kLookEvery{200};
    std::chrono::steady_clock::time_point m_nextLook;

    CLevelQueue m_queue;
    // What an earlier run left of the tasks about to start, read ahead of them (the
    // queue's prepared tasks): up to kReadAhead tasks past the next to start,
    // kReadAheadBatch at a time, while less than kMaxReadAheadBytes of links wait.
    CReadAhead m_readAhead;
    static constexpr size_t kReadAhead = 1024;
    static constexpr size_t kReadAheadBatch = 128;
    static constexpr size_t kMaxReadAheadBytes = size_t{8} << 20;
    std::unordered_map<uint32_t, std::unique_ptr<CStarted>> m_started;
    std::deque<CProcessed> m_processed;
    int64_t m_nUnrecordedBytes = 0;
    std::unordered_map<std::string, std::unique_ptr<CRobotsFetch>> m_robotsFetches;
    std::vector<uint32_t> m_patched;  // tasks of this site whose saved file has pending links
    // When the capture runs the pages' scripts; goes before the fetches it answers from.
    std::unique_ptr<CRenderStep> m_pRender;
    bool m_bBegun = false;
    uint32_t m_nStartTask = CTaskTable::kNone;
    int64_t m_nKept = 0;
};
