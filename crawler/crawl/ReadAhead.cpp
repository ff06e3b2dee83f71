/*
 * Reads earlier runs' task rows on a worker thread started by the first Ask, batch by batch in the
 * order asked, and parks each result in m_done until Take claims it. m_asked, used on the caller's
 * thread alone, tells Take whether to wait for the worker or read at once. A store error ends the
 * worker and is thrown again from every Take that waits afterwards.
 */
#include "ReadAhead.h"

CReadAhead::~CReadAhead()
{
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        // Set under the lock so the worker waiting on m_wake sees it; batches still queued are
        // then never read.
        m_bEnd = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void CReadAhead::Ask(std::vector<CAsked> tasks)
{
    for (const CAsked& asked : tasks)
        m_asked.insert(asked.nTask);
    {
        const std::lock_guard lock(m_mutex);
        m_batches.push_back(std::move(tasks));
    }
    if (!m_thread.joinable())
        m_thread = std::thread([this] { Work(); });
    m_wake.notify_one();
}

size_t CReadAhead::PendingBytes() const
{
    const std::lock_guard lock(m_mutex);
    return m_nDoneBytes;
}

CReadAhead::CEarlier CReadAhead::Take(uint32_t nTask, const std::string& localPath)
{
    // A task never asked, or already taken once, is read now on the caller's thread.
    if (m_asked.erase(nTask) == 0)
        return Read(nTask, localPath);
    std::unique_lock lock(m_mutex);
    m_read.wait(lock, [&] { return m_done.contains(nTask) || m_failure; });
    if (m_failure)
        std::rethrow_exception(m_failure);
    CEarlier earlier = std::move(m_done.extract(nTask).mapped());
    // PendingBytes counts the link bytes of each row, added by the worker and taken off here.
    m_nDoneBytes -= earlier.row ? earlier.row->links.size() : 0;
    return earlier;
}

CReadAhead::CEarlier CReadAhead::Read(uint32_t nTask, const std::string& localPath) const
{
    CEarlier earlier{m_store.Task(nTask)};
    earlier.bHeld = Holds(earlier.row, localPath);
    return earlier;
}

bool CReadAhead::Holds(const std::optional<CStoredTask>& row, const std::string& localPath) const
{
    return row && row->fate == CStoredTask::Fate::Saved && m_destination.Holds(localPath);
}

void CReadAhead::Work()
{
    for (;;) {
        std::vector<CAsked> batch;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_bEnd || !m_batches.empty(); });
            if (m_bEnd || m_failure)
                return;
            batch = std::move(m_batches.front());
            m_batches.pop_front();
        }
        std::vector<uint32_t> tasks;
        for (const CAsked& asked : batch)
            tasks.push_back(asked.nTask);
        std::vector<CEarlier> read;
        // The store and the disk are queried without the lock, so Ask and PendingBytes do not wait
        // on them.
        try {
            for (std::optional<CStoredTask>& row : m_store.Tasks(tasks))
                read.push_back({std::move(row)});
        } catch (...) {  // the store's error, thrown again on the caller's thread
            {
                const std::lock_guard lock(m_mutex);
                m_failure = std::current_exception();
            }
            m_read.notify_all();
            return;
        }
        for (size_t i = 0; i < batch.size(); ++i)
            read[i].bHeld = Holds(read[i].row, batch[i].strLocalPath);
        {
            const std::lock_guard lock(m_mutex);
            for (size_t i = 0; i < batch.size(); ++i) {
                m_nDoneBytes += read[i].row ? read[i].row->links.size() : 0;
                m_done.emplace(batch[i].nTask, std::move(read[i]));
            }
        }
        m_read.notify_all();
    }
}
