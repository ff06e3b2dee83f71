#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Address.h"
#include "TransferSink.h"
#include "TransferTimes.h"

typedef void CURLM;
typedef void CURL;

// Several GETs at once over one libcurl multi handle, kept for a whole capture: its
// connections, DNS answers and TLS sessions are reused, and HTTP/2 multiplexes where the
// server offers it. Requests carry "Accept: */*", the agent "HTTPConnect" and ask for
// every compression libcurl can decode; bodies arrive decoded. Redirects are not
// followed: the answer names where it leads, for the caller to decide. An answer's head
// over 200 KB, or with a line over libcurl's 100 KB, fails as "header too large".
// Certificates are checked against the system's store, or the CA file named by
// CURL_CA_BUNDLE or SSL_CERT_FILE.
//
// Waits: a connection not made within 60 s is a time-out; a transfer that receives less
// than a byte a second for times.stall (30 s) has stalled. Nothing else bounds a transfer
// but the time limit its Add gives.
//
// Politeness: at most nConnections transfers at once (and, with a budget, at most its
// own in all the loops that share it), nServerConnections at most to one server;
// two requests to one server start at least its delay apart. A 429 or 503 answer with
// Retry-After waits that long (at most times.maxRetryAfter) and is asked once more; a
// reset connection, a time-out, or a 502, 503 or 504 answer is asked twice more, a
// stalled transfer once more, after a pause that grows (times.retryPause, then twice
// that), before it counts.
//
// Connections stay open between transfers, up to nConnections for each server met (at
// most kMaxOpenConnections in all), so that a quiet spell costs no new handshakes. A body
// nobody wants (an error page, a file over its limit, an answer to ask again) is read to
// its end and dropped when at most kMaxDroppedBytes of it remain, which keeps its
// connection; a larger rest is cut, which closes it.
class CTransferObserver;
class CTransferBudget;

class CTransferLoop {
public:
    struct Policy {
        int nConnections = 4;
        int nDelayMs = 0;
        CTransferTimes times;
        int nServerConnections = 0;          // to one server, when fewer than nConnections
        CTransferBudget* pBudget = nullptr;  // shared with other loops, which it bounds with this one
    };
    static constexpr int kMaxOpenConnections = 128;
    static constexpr int64_t kMaxDroppedBytes = 64 * 1024;
    static constexpr int64_t kMaxTappedDropBytes = int64_t{1} << 20;

    explicit CTransferLoop(const Policy& policy);
    ~CTransferLoop();
    CTransferLoop(const CTransferLoop&) = delete;
    CTransferLoop& operator=(const CTransferLoop&) = delete;

    using Request = CTransferRequest;
    // Queues a GET of an address. The sink must live until its OnEnd.
    void Add(const CAddress& address, CTransferSink& sink, const Request& request = {});
    // A longer delay for one server ("host" or "host:port"), e.g. its Crawl-delay.
    void SetServerDelay(std::string_view authority, int nDelayMs);
    // Another number of transfers at once to one server than nServerConnections.
    void SetServerConnections(std::string_view authority, int nConnections);
    // Shows every try started from now on to the observer (none by default; it must
    // outlive the transfers). An unwanted body is then read on for it while at most
    // kMaxTappedDropBytes remain.
    void Observe(CTransferObserver* observer) { m_pObserver = observer; }

    // Moves the transfers on until at least one has ended, the deadline has come, or
    // Wake() is called. Returns at once when nothing is queued or running. False when
    // libcurl's multi handle failed: every transfer, and every one added later, then
    // ends as Failed with Broken() as its reason, and nothing more can be fetched.
    [[nodiscard]] bool Run(std::chrono::steady_clock::time_point deadline);
    // Why the transfers cannot go on; empty while they can.
    const std::string& Broken() const { return m_strBroken; }
    // Makes a running Run return soon. Any thread.
    void Wake();
    // Ends every queued and running transfer at once: each sink hears Stopped.
    void StopAll();
    // Transfers queued or running.
    size_t Count() const { return m_waiting.size() + m_running.size(); }
    // Transfers running now (the others wait for a connection or their turn).
    size_t Running() const { return m_running.size(); }

private:
    struct Transfer;
    struct Server {
        int nRunning = 0;
        int nMaxRunning = 0;
        int nDelayMs = 0;
        std::chrono::steady_clock::time_point lastStart{};
    };

    Server& ServerNamed(const std::string& strName);
    // A transfer of the server no longer runs.
    void Released(const std::string& strServer);
    void Queue(std::unique_ptr<Transfer> transfer);
    void KeepConnections(size_t nServers);
    // True when a transfer could not start and has ended.
    bool StartReady(std::chrono::steady_clock::time_point now, std::chrono::steady_clock::time_point& nextReady);
    // Empty, or why the transfer could not start.
    [[nodiscard]] std::string Start(Transfer& transfer, std::chrono::steady_clock::time_point now);
    // True when a transfer ran past its time limit and has ended.
    bool EndOverdue(std::chrono::steady_clock::time_point now, std::chrono::steady_clock::time_point& nextCheck);
    void Finish(CURL* handle, int code);
    void Remove(CURL* handle);
    void End(std::unique_ptr<Transfer> transfer, const CTransferEnd& end);
    void EndAll(const CTransferEnd& end);
    void NoteBroken(int code);
    // False, every transfer ended, when the multi handle failed.
    bool GoesOn();
    CURL* TakeHandle(std::string& strError);
    void GiveBack(CURL* handle);

    Policy m_policy;
    CURLM* m_pMulti;
    struct curl_slist* m_pHeaders;
    std::string m_strBroken;
    std::deque<std::unique_ptr<Transfer>> m_waiting;
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> m_running;
    CTransferObserver* m_pObserver = nullptr;
    std::unordered_map<std::string, Server> m_servers;
    std::vector<CURL*> m_freeHandles;
};
