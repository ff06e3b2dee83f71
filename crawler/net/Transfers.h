#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

typedef void CURLM;
typedef void CURL;

class CTransferObserver;

// The head of a server's final answer.
struct CHttpAnswer {
    long nStatus = 0;
    int64_t nAnnounced = 0;  // Content-Length; 0 when absent
    std::string strContentType;
    std::string strFinalUrl;  // where the answer came from, after redirects
};

// How a transfer ended: Done (the answer came, whole or as far as its sink wanted it),
// Failed (the client failed: strReason says why, shortly: "refused", "time-out",
// "reset", "unknown host", "TLS: ..."), or Stopped (StopAll).
struct CTransferEnd {
    enum Result { Done, Failed, Stopped };
    Result result = Done;
    std::string strReason;
};

// What one transfer tells its owner. Called on the thread that runs CTransfers::Run.
class CTransferSink {
public:
    virtual ~CTransferSink() = default;
    // The answer's head, once, when its body begins (or at the end when it has none).
    // False: no body is wanted; the transfer ends as Done.
    virtual bool OnAnswer(const CHttpAnswer& answer) = 0;
    // A piece of the decoded body. False: no more is wanted; the transfer ends as Done.
    virtual bool OnBody(std::string_view data) = 0;
    // The transfer is tried again after a failure: what came so far is void.
    virtual void OnRetry() {}
    virtual void OnEnd(const CTransferEnd& end) = 0;
};

// Several GETs at once over one libcurl multi handle, kept for a whole capture: its
// connections, DNS answers and TLS sessions are reused, and HTTP/2 multiplexes where the
// server offers it. Requests carry "Accept: */*", the agent "HTTPConnect" and ask for
// every compression libcurl can decode; bodies arrive decoded. Redirects are followed
// (at most 10, http and https only). A connection not made within 60 s, or a transfer
// that receives nothing for 60 s, fails. Certificates are checked against the system's
// store, or the CA file named by CURL_CA_BUNDLE or SSL_CERT_FILE.
//
// Politeness: at most nConnections transfers at once, the same at most to one server;
// two requests to one server start at least its delay apart. A 429 or 503 answer with
// Retry-After waits that long (at most 60 s) and is asked once more; a reset
// connection, a time-out, or a 502, 503 or 504 answer is asked twice more, after a
// pause that grows (nRetryPauseMs, then twice that), before it counts.
class CTransfers {
public:
    struct Policy {
        int nConnections = 4;
        int nDelayMs = 0;
        int nRetryPauseMs = 1000;
    };
    explicit CTransfers(const Policy& policy);
    ~CTransfers();
    CTransfers(const CTransfers&) = delete;
    CTransfers& operator=(const CTransfers&) = delete;

    // Queues a GET of a normalised http or https URL. The sink must live until its OnEnd.
    void Add(std::string url, CTransferSink& sink);
    // A longer delay for one server ("host" or "host:port"), e.g. its Crawl-delay.
    void SetServerDelay(std::string_view authority, int nDelayMs);
    // Shows every try started from now on to the observer (none by default; it must
    // outlive the transfers). An answer its sink does not want is then still read, up to
    // kMaxDrainedBytes, so that the observer sees it whole.
    void Observe(CTransferObserver* observer) { m_pObserver = observer; }
    static constexpr int64_t kMaxDrainedBytes = int64_t{1} << 20;

    // Moves the transfers on until at least one has ended, the deadline has come, or
    // Wake() is called. Returns at once when nothing is queued or running.
    void Run(std::chrono::steady_clock::time_point deadline);
    // Makes a running Run return soon. Any thread.
    void Wake();
    // Ends every queued and running transfer at once: each sink hears Stopped.
    void StopAll();
    // Transfers queued or running.
    size_t Count() const { return m_waiting.size() + m_running.size(); }

private:
    struct Transfer;
    struct Server {
        int nRunning = 0;
        int nDelayMs = 0;
        std::chrono::steady_clock::time_point lastStart{};
    };

    void StartReady(std::chrono::steady_clock::time_point now, std::chrono::steady_clock::time_point& nextReady);
    void Start(std::unique_ptr<Transfer> transfer);
    void Finish(CURL* handle, int code);
    CURL* TakeHandle();
    void GiveBack(CURL* handle);

    Policy m_policy;
    CURLM* m_pMulti;
    struct curl_slist* m_pHeaders;
    std::deque<std::unique_ptr<Transfer>> m_waiting;
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> m_running;
    std::unordered_map<std::string, Server> m_servers;
    std::vector<CURL*> m_freeHandles;
    CTransferObserver* m_pObserver = nullptr;
};
