/*
 * Runs the given save functions one at a time on a single thread of its own, in the order Give
 * queued them. Each caller keeps a shared CSave to check or wait for its result.
 */
#include "FileWriter.h"

// m_thread is declared last, so the mutex, queue and flags exist before Work starts on the new
// thread.
CFileWriter::CFileWriter(std::function<void()> onDone) : m_onDone(std::move(onDone)), m_thread([this] { Work(); })
{
}

CFileWriter::~CFileWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_bEnd = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

std::shared_ptr<const CFileWriter::CSave> CFileWriter::Give(std::function<CSaveResult()> work)
{
    auto save = std::make_shared<CSave>();
    save->m_work = std::move(work);
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(save);
    }
    m_wake.notify_one();
    return save;
}

void CFileWriter::WaitFor(const CSave& save)
{
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [&save] { return save.Done(); });
}

void CFileWriter::Work()
{
    for (;;) {
        std::shared_ptr<CSave> save;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_bEnd || !m_queue.empty(); });
            // Returns only when the queue is empty, so every save given before the destructor set
            // m_bEnd still runs.
            if (m_queue.empty())
                return;
            save = std::move(m_queue.front());
            m_queue.pop_front();
        }
        save->m_result = save->m_work();
        save->m_work = nullptr;  // what it held (a page, a file) goes now
        {
            // Setting the flag under the mutex keeps WaitFor from checking it and then missing the
            // notify.
            std::lock_guard lock(m_mutex);
            save->m_bDone.store(true, std::memory_order_release);
        }
        m_done.notify_all();
        if (m_onDone)
            m_onDone();
    }
}
