#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

// The head of a server's answer.
struct CHttpAnswer {
    long nStatus = 0;
    int64_t nAnnounced = 0;  // Content-Length; 0 when absent
    std::string strContentType;
    std::string strRedirect;  // a redirect's Location, made absolute; empty for none
    std::string strETag;      // the validators a later conditional request sends back
    std::string strLastModified;
    bool bMultiplexed = false;  // over HTTP/2 or later: the server's transfers share a connection

    bool IsRedirect() const { return nStatus >= 300 && nStatus < 400 && !strRedirect.empty(); }
};

// How a transfer ended: Done (the answer came, whole or as far as its sink wanted it),
// Failed (the client failed: strReason says why, shortly: "refused", "time-out",
// "stalled", "reset", "unknown host", "header too large", "TLS: ...", "libcurl: ..."),
// or Stopped (StopAll).
struct CTransferEnd {
    enum Result { Done, Failed, Stopped };
    Result result = Done;
    std::string strReason;
};

// What one transfer tells its owner, on the thread that runs the transfers (Run).
class CTransferSink {
public:
    virtual ~CTransferSink() = default;
    // The answer's head, once, when its body begins (or at the end when it has none).
    // False: no body is wanted; the transfer ends as Done (once the rest is dropped).
    virtual bool OnAnswer(const CHttpAnswer& answer) = 0;
    // A piece of the decoded body. False: no more is wanted; the transfer ends as Done
    // (once the rest is dropped).
    virtual bool OnBody(std::string_view data) = 0;
    // The transfer is tried again after a failure: what came so far is void.
    virtual void OnRetry() {}
    virtual void OnEnd(const CTransferEnd& end) = 0;
};

// What a GET asks besides its address.
struct CTransferRequest {
    // Among the transfers ready to start, the lowest starts first (the same: the first
    // queued).
    uint64_t nOrder = 0;
    // A conditional GET sends the validators of the copy at hand: an answer 304 says it
    // is still the server's.
    std::string strETag = {};          // If-None-Match
    std::string strLastModified = {};  // If-Modified-Since
    // When given: the time the transfer gets from its first start, retries included; then
    // it fails as "time-out".
    std::chrono::milliseconds timeLimit{};
};
