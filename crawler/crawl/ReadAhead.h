#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "CaptureStore.h"
#include "Destination.h"

// What an earlier run left of the tasks a crawl is about to start: each one's row in the
// capture state (its links with it) and whether its file is still in the copy. They are
// read on a thread of its own, ahead of need, so that the crawl's thread, which also
// drives the transfers, neither queries the state nor looks at the disk for each file an
// update asks again.
//
// The catch: what is read ahead must still hold when it is taken. The crawl asks only for
// tasks not yet started, whose rows nothing but their own processing rewrites; their
// files may go in the meantime as they may go just after any look.
class CReadAhead {
public:
    struct CEarlier {
        std::optional<CStoredTask> row;  // none when the state has no row for the task
        bool bHeld = false;              // the row says saved, and a file is at its local path
    };
    struct CAsked {
        uint32_t nTask = 0;
        std::string strLocalPath;  // where the crawl has its file
    };

    CReadAhead(CCaptureStore& store, const CDestination& destination) : m_store(store), m_destination(destination) {}
    ~CReadAhead();  // the read under way ends first
    CReadAhead(const CReadAhead&) = delete;
    CReadAhead& operator=(const CReadAhead&) = delete;

    // Reads them on the reader's thread, in the order given. A task is asked once until
    // it is taken.
    void Ask(std::vector<CAsked> tasks);
    // The bytes of links read and not yet taken.
    size_t PendingBytes() const;

    // What was read for the task, waited for while its read is under way; read now, on
    // the caller's thread, when it was not asked. Throws CStoreError as the store does.
    CEarlier Take(uint32_t nTask, const std::string& localPath);
    // Read now, on the caller's thread.
    CEarlier Read(uint32_t nTask, const std::string& localPath) const;

private:
    void Work();
    bool Holds(const std::optional<CStoredTask>& row, const std::string& localPath) const;

    CCaptureStore& m_store;
    const CDestination& m_destination;
    std::unordered_set<uint32_t> m_asked;  // the caller's alone

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;  // asked, or the end
    std::condition_variable m_read;  // a batch read
    std::deque<std::vector<CAsked>> m_batches;
    std::unordered_map<uint32_t, CEarlier> m_done;
    size_t m_nDoneBytes = 0;
    std::exception_ptr m_failure;  // what a read threw, for the caller
    bool m_bEnd = false;
    std::thread m_thread;  // started at the first Ask
};
