#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "Destination.h"

// Saves files on a thread of its own, one after the other in the order they are given,
// so that the crawl goes on with the next answer while the disk works. The order keeps
// the outcome the same as saving at once: of two files for one local path, the first
// given is written and the second finds it there.
class CFileWriter {
public:
    // One save given to the writer: done once its result is known.
    class CSave {
    public:
        bool Done() const { return m_bDone.load(std::memory_order_acquire); }
        const CSaveResult& Result() const { return m_result; }

    private:
        friend class CFileWriter;
        std::function<CSaveResult()> m_work;
        CSaveResult m_result;
        std::atomic<bool> m_bDone{false};
    };

    explicit CFileWriter(std::function<void()> onDone);
    ~CFileWriter();  // every save given is done before it returns
    CFileWriter(const CFileWriter&) = delete;
    CFileWriter& operator=(const CFileWriter&) = delete;

    std::shared_ptr<const CSave> Give(std::function<CSaveResult()> work);
    // Waits until the save is done.
    void WaitFor(const CSave& save);

private:
    void Work();

    std::function<void()> m_onDone;  // called on the writer's thread after each save
    std::mutex m_mutex;
    std::condition_variable m_wake;  // a save given, or the end
    std::condition_variable m_done;  // a save done
    std::deque<std::shared_ptr<CSave>> m_queue;
    bool m_bEnd = false;
    std::thread m_thread;
};
