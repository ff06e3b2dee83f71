/*
 * Sets up the shared state of a capture run and writes its progress to the store in checkpoints.
 * Changes and task rows are queued in one batch string, each led by a mark, with the change
 * functions kept in order beside it. Checkpoint hands the batch to the state writer, which applies
 * it while the syncer makes saved files durable, and commits only once that sync succeeds.
 * Failures on those workers reach the crawl thread through m_failure.
 */
#include "CrawlState.h"

#include <algorithm>
#include <cstdlib>
#include <future>
#include <utility>

#include "RobotsFetch.h"
#include "TaskRecord.h"
#include "TextRules.h"

namespace {

std::string WithoutTrailingSlash(std::string folder)
{
    StripTrailing(folder, '/');
    return folder;
}

// How each change begins in a checkpoint's batch.
constexpr char kRowMark = 'r';
constexpr char kChangeMark = 'c';

// A checkpoint's changes, in the order made.
void Apply(CCaptureStore& store, std::string_view batch,
           const std::vector<std::function<void(CCaptureStore&)>>& changes)
{
    CStoredTask row;
    auto change = changes.begin();
    // Each 'c' runs the next change function and each 'r' reads one row, so rows and changes apply
    // in the order they were queued. An unknown mark, an unreadable row, or more 'c' marks than
    // functions throws.
    while (!batch.empty()) {
        const char mark = batch.front();
        batch.remove_prefix(1);
        if (mark == kChangeMark && change != changes.end())
            (*change++)(store);
        else if (mark == kRowMark && TakeRow(batch, row))
            store.Record(row);
        else
            throw CStoreError("The capture state \"" + store.Path() + "\" cannot be written (a change is unreadable)");
    }
}

}  // namespace

CCrawlState::CCrawlState(CCrawlView& view, const CCrawlSettings& settings, CCaptureStore& store,
                         std::stop_token stop)
    : view(view),
      settings(settings),
      store(store),
      stop(std::move(stop)),
      destination(WithoutTrailingSlash(settings.strDest)),
      transfers(CTransfers::Policy{settings.fetch.nConnections, settings.fetch.nDelayMs, settings.times}),
      syncer([] {}),
      stateWriter([] {}),
      writer([this] { transfers.Wake(); }),
      m_wake(this->stop, std::function<void()>([this] { transfers.Wake(); }))
{
    transfers.Observe(settings.pArchive);
    if (settings.mode != CaptureMode::New)
        Load();
    if (settings.fetch.bRender) {
        CRenderer::Options options;
        options.strBrowser = BrowserProgram();
        options.nTabs = settings.fetch.nConnections;
        options.idle = settings.renderIdle;
        options.bound = settings.renderBound;
        renderer = std::make_unique<CRenderer>(options, [this] { transfers.Wake(); });
    }
}

void CCrawlState::Load()
{
    const bool bContinue = settings.mode == CaptureMode::Continue;
    store.ForEachTask([&](const CStoredTask& stored) {
        std::optional<CCrawlTask> task = TaskOf(stored);
        // Stored ids must run 0, 1, 2 and so on in read order, matching the table's size, and no
        // address may appear twice; otherwise the store is reported damaged.
        if (!task || stored.nId != tasks.Size() || tasks.Find(task->address.Text()) != CTaskTable::kNone)
            throw CStoreError("The capture state \"" + store.Path() + "\" is damaged (task " +
                              std::to_string(stored.nId) + ")");
        const bool bRecorded = stored.state == CStoredTask::State::Recorded;
        const bool bSaved = bRecorded && stored.fate == CStoredTask::Fate::Saved;
        task->bPrevious = bSaved;
        m_nRecorded = std::max(m_nRecorded, stored.nRecorded);
        // A saved file counts until it is replaced; what gave no file counts only when it
        // is not asked again.
        if (bSaved) {
            m_counts[static_cast<int>(Counter::Files)] += 1;
            m_counts[static_cast<int>(Counter::Volume)] += stored.nSize;
        }
        // Continued, what was recorded is done; a transfer that failed (no answer came)
        // is tried again. Updated, everything is asked again.
        if (bContinue && bRecorded && stored.nStatus != 0) {
            task->state = CCrawlTask::State::Recorded;
            task->fate = bSaved ? CCrawlTask::Fate::Saved : CCrawlTask::Fate::NotSaved;
            if (!bSaved) {
                nNotSaved += 1;
                if (stored.IsUnresolved())
                    m_counts[static_cast<int>(Counter::Unresolved)] += 1;
            }
        } else {
            task->patches.clear();
        }
        tasks.Add(std::move(*task));
    });
    if (std::optional<std::string> generated = store.Value("generated"))
        tasks.SetGeneratedNumber(std::max(1, std::atoi(generated->c_str())));
    if (bContinue)
        for (const CCaptureStore::CRobots& kept : store.Robots())
            robots.emplace(kept.strAuthority, RobotsOfAnswer(kept.nStatus, kept.strText));
}

void CCrawlState::Change(std::function<void(CCaptureStore&)> change)
{
    // The mark holds the change's place among the rows, and Apply pairs the marks with m_changes
    // in order.
    m_batch += kChangeMark;
    m_changes.push_back(std::move(change));
}

void CCrawlState::Plan(const CPlannedTask& task)
{
    m_batch += kRowMark;
    AppendRow(m_batch, task);
}

void CCrawlState::Record(const CStoredTask& task)
{
    m_batch += kRowMark;
    AppendRow(m_batch, task);
}

void CCrawlState::Checkpoint(bool bNow)
{
    // A failure from an earlier checkpoint is raised before a new one is queued.
    TakeCheckpointFailure();
    const auto now = std::chrono::steady_clock::now();
    // Without bNow, a checkpoint is taken on the kCheckpointRecords-th call or once
    // kCheckpointTime has passed since the last one. With bNow the call count is not advanced.
    if (!bNow && ++m_nSinceCheckpoint < kCheckpointRecords && now - m_lastCheckpoint < kCheckpointTime)
        return;
    Change([generated = std::to_string(tasks.GeneratedNumber())](CCaptureStore& store) {
        store.SetValue("generated", generated);
    });
    // The state may name only whole files: those saved before are made durable first, by
    // the syncer once the writer has saved them.
    auto synced = std::make_shared<std::promise<int>>();
    std::shared_future<int> durable = synced->get_future();
    // The sync is queued from the writer, so it runs after every save given to the writer before
    // it. Its result reaches the commit through the promise.
    writer.Give([&syncer = syncer, &destination = destination, synced] {
        syncer.Give([&destination, synced] {
            synced->set_value(destination.Sync());
            return CSaveResult{CSaveResult::Written, 0};
        });
        return CSaveResult{CSaveResult::Written, 0};
    });
    // The batch and the change list are moved out, so later Change, Plan and Record calls start a
    // new batch.
    auto commit = [&store = store, failure = m_failure, durable = std::move(durable),
                   batch = std::exchange(m_batch, {}), changes = std::exchange(m_changes, {})]() -> CSaveResult {
        {
            const std::lock_guard lock(failure->mutex);
            if (failure->nSyncError != 0 || failure->storeError)
                return {CSaveResult::Failed, 0};
        }
        try {
            Apply(store, batch, changes);  // while the disk syncs
            // The store commits only after the files are durable. A sync error rolls the batch
            // back and is kept for TakeCheckpointFailure.
            if (const int nError = durable.get(); nError != 0) {
                store.Rollback();
                const std::lock_guard lock(failure->mutex);
                failure->nSyncError = nError;
                return {CSaveResult::Failed, nError};
            }
            store.Commit();
        } catch (const CStoreError& error) {
            const std::lock_guard lock(failure->mutex);
            failure->storeError = error;
            return {CSaveResult::Failed, 0};
        }
        return {CSaveResult::Written, 0};
    };
    m_pending.push_back(stateWriter.Give(std::move(commit)));
    // At most kMaxPendingCheckpoints commits wait in the state writer; beyond that, the crawl
    // blocks until the oldest one finishes.
    while (m_pending.size() > kMaxPendingCheckpoints)
        WaitForOldestCheckpoint();
    m_nSinceCheckpoint = 0;
    m_lastCheckpoint = now;
}

void CCrawlState::Settle()
{
    Checkpoint(true);
    while (!m_pending.empty())
        WaitForOldestCheckpoint();
    TakeCheckpointFailure();
}

void CCrawlState::WaitForOldestCheckpoint()
{
    stateWriter.WaitFor(*m_pending.front());
    m_pending.pop_front();
}

void CCrawlState::TakeCheckpointFailure()
{
    const std::lock_guard lock(m_failure->mutex);
    // A store error is thrown on this call and on every later one. A sync error becomes strFatal
    // only when no fatal reason is set yet.
    if (m_failure->storeError)
        throw *m_failure->storeError;
    if (m_failure->nSyncError != 0 && strFatal.empty())
        strFatal = CSaveResult{CSaveResult::Failed, m_failure->nSyncError}.Reason();
}

void CCrawlState::AddToCount(Counter which, int64_t n)
{
    int64_t& count = m_counts[static_cast<int>(which)];
    count += n;
    view.SetCounter(which, count);
}

void CCrawlState::ShowCounts()
{
    for (Counter which : {Counter::Files, Counter::Unresolved, Counter::Volume})
        view.SetCounter(which, m_counts[static_cast<int>(which)]);
}
