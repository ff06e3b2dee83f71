#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

// The DevTools protocol over a pair of pipes: messages of JSON, each ended by a NUL byte.
// A thread of its own reads and writes, so that the crawl's thread never blocks on the
// browser: a large answer waits in the queue, not in write(), and a message is parsed as
// it comes. Each message received, and the end of the connection, calls the wake-up.
//
// The connection ends, for good, when the browser closes its end, sends a message larger
// than kMaxMessageBytes or one that is no JSON, or takes nothing of what is queued for it
// for kWriteStall; Closed() then says which.
class CDevToolsPipe {
public:
    static constexpr size_t kMaxMessageBytes = 256u << 20;
    static constexpr std::chrono::seconds kWriteStall{30};

    // The descriptors stay the caller's; they must be non-blocking and outlive the pipe.
    CDevToolsPipe(int nToBrowser, int nFromBrowser);
    ~CDevToolsPipe();  // Stop()
    CDevToolsPipe(const CDevToolsPipe&) = delete;
    CDevToolsPipe& operator=(const CDevToolsPipe&) = delete;

    // Called on the pipe's thread; any thread may set it.
    void SetWake(std::function<void()> wake);
    // Queues a message. Any thread. Text that is not UTF-8 is sent with replacement characters.
    void Send(const nlohmann::json& message);
    // The messages received since the last call, in order.
    std::vector<nlohmann::json> Take();
    // Waits until a message is there, the connection has ended, or the deadline.
    void Wait(std::chrono::steady_clock::time_point deadline);
    // Why the connection ended; empty while it is open.
    std::string Closed() const;
    // Ends the thread: nothing more is sent or received. Before the descriptors close.
    void Stop();

private:
    void Run();
    void ReadAvailable();
    void WriteAvailable();
    void Close(const std::string& reason);
    void Notify();

    int m_nToBrowser;
    int m_nFromBrowser;
    int m_nEvent;  // wakes the thread: a message to send, or the end

    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::function<void()> m_wake;
    std::deque<std::string> m_outgoing;
    std::vector<nlohmann::json> m_incoming;
    std::string m_strClosed;
    bool m_bStop = false;

    // The thread's own.
    std::string m_in;
    std::deque<std::string> m_sending;
    size_t m_nWritten = 0;  // of the first message being sent
    std::chrono::steady_clock::time_point m_lastWrite;

    std::thread m_thread;
};
