#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

#include "CaptureStore.h"
#include "CrawlSettings.h"
#include "CrawlView.h"
#include "Destination.h"
#include "FileWriter.h"
#include "Renderer.h"
#include "Robots.h"
#include "TaskTable.h"
#include "Transfers.h"

// What the sites of one capture share: the tasks, the capture state that keeps them, the
// destination and its writer, the transfers, each server's robots.txt and the counters.
// Only the worker thread touches it, but for the stop token, which any thread may trigger.
//
// A capture that continues or updates one stopped before begins with the tasks the
// state keeps (and, to continue, the robots.txt it read) and counts from its counters.
// A capture that runs the pages' scripts starts its browser here.
class CCrawlState {
public:
    // Throws CStoreError when what the store holds cannot be read, CRenderError when the
    // pages' scripts are to run and the browser cannot be used.
    CCrawlState(CCrawlView& view, const CCrawlSettings& settings, CCaptureStore& store, std::stop_token stop = {});
    CCrawlState(const CCrawlState&) = delete;
    CCrawlState& operator=(const CCrawlState&) = delete;

    CCrawlView& view;
    const CCrawlSettings& settings;
    CCaptureStore& store;
    const std::stop_token stop;

    CTaskTable tasks;
    CDestination destination;
    std::unordered_map<std::string, CRobots> robots;  // each server's, once fetched
    CTransfers transfers;
    // Makes the saves durable, on a thread of its own, so that the saves go on while the
    // disk syncs; the state is written beside it and committed after it. The writer hands
    // the syncer work and the state writer waits for the syncer: they go in that order.
    CFileWriter syncer;
    CFileWriter stateWriter;
    CFileWriter writer;  // each save done wakes the transfers, so it goes first
    // Runs the pages' scripts, with as many tabs as connections, when settings.fetch.bRender.
    std::unique_ptr<CRenderer> renderer;

    // The counters of the window: each change is shown through the view.
    int64_t Count(Counter which) const { return m_counts[static_cast<int>(which)]; }
    void AddToCount(Counter which, int64_t n);
    void ShowCounts();

    // What an update found: files new, changed, unchanged, and gone from the server but
    // kept.
    struct CChanges {
        int64_t nNew = 0, nChanged = 0, nUnchanged = 0, nGone = 0;
    };
    CChanges changes;

    // The number of the next task recorded: tasks are listed in the order recorded.
    uint32_t NextRecorded() { return ++m_nRecorded; }

    // Changes the capture state: on the state writer's thread, after the saves given
    // before, with the next checkpoint. The crawl never waits on the disk or the store for
    // it.
    void Change(std::function<void(CCaptureStore&)> change);
    // The same for the rows every task gives, as planned and as recorded: they wait for
    // the checkpoint side by side in one batch of bytes, not as a function each.
    void Plan(const CPlannedTask& task);
    void Record(const CStoredTask& task);
    // Hands the changes to the state writer, which writes them while the files given
    // before them are saved and made durable, and commits them after: at the latest every
    // kCheckpointRecords records or kCheckpointTime, or when bNow. Throws CStoreError when
    // an earlier one failed.
    void Checkpoint(bool bNow);
    // Checkpoints now and waits until the store holds every change, so that what the crawl
    // reads of it is up to date. Throws CStoreError as Checkpoint does.
    void Settle();

    // Why the capture ended before its end (a disk that cannot take more files); empty
    // otherwise. The files that could not be saved for that reason.
    std::string strFatal;
    int64_t nFatalFiles = 0;
    // Files of the capture's own that could not be written (the sites' error pages):
    // "NAME: reason".
    std::vector<std::string> unwritten;
    // Addresses recorded without a file of theirs, and transfers a stop or a limit cut.
    int64_t nNotSaved = 0;
    int64_t nCut = 0;

    // Why the tasks still open were not fetched, as this run ended (a stop, a limit).
    LeftOut openWhy = LeftOut::Stopped;

    // The task whose transfer the progress bar follows.
    uint32_t nProgressTask = CTaskTable::kNone;

private:
    // Each checkpoint syncs the file system, which slows the saves beside it; a kill loses
    // at most what the last one did not take, fetched again by the next run.
    static constexpr int kCheckpointRecords = 1024;
    static constexpr auto kCheckpointTime = std::chrono::milliseconds(1000);
    void Load();

    int64_t m_counts[3] = {0, 0, 0};
    uint32_t m_nRecorded = 0;
    int m_nSinceCheckpoint = 0;
    std::chrono::steady_clock::time_point m_lastCheckpoint = std::chrono::steady_clock::now();
    // The changes not yet handed to the writer, in the order made: the rows in m_batch,
    // each other change a mark there and its function in m_changes.
    std::string m_batch;
    std::vector<std::function<void(CCaptureStore&)>> m_changes;
    // The state writer's checkpoints not yet known to be committed. The crawl waits when
    // more than kMaxPendingCheckpoints are, so that what they hold stays bounded.
    static constexpr size_t kMaxPendingCheckpoints = 2;
    std::deque<std::shared_ptr<const CFileWriter::CSave>> m_pending;
    void WaitForOldestCheckpoint();
    // How the writer's last checkpoint failed, for the crawl's thread; after a failure
    // no later one writes anything.
    struct CCheckpointFailure {
        std::mutex mutex;
        int nSyncError = 0;
        std::optional<CStoreError> storeError;
    };
    std::shared_ptr<CCheckpointFailure> m_failure = std::make_shared<CCheckpointFailure>();
    void TakeCheckpointFailure();
    // Declared last, so it goes first, before the transfers it wakes.
    std::stop_callback<std::function<void()>> m_wake;
};
