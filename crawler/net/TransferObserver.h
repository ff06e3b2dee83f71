#pragma once
#include <memory>
#include <string_view>

// What crosses the wire during one try of a transfer, as it crosses, for a web archive:
// each request head as sent, each answer's head lines and body as received (the body
// before any decoding: chunked framing and content coding included). A redirect shows
// as a new request within the same try. Called on the thread that runs CTransfers::Run.
class CWireTap {
public:
    virtual ~CWireTap() = default;
    // A request head (or, rarely, the rest of one) sent to url.
    virtual void OnRequest(std::string_view url, std::string_view head) = 0;
    // One line of an answer's head, its line end included; an empty line ends the head.
    virtual void OnAnswerHead(std::string_view line) = 0;
    virtual void OnAnswerBody(std::string_view bytes) = 0;
    // The try is over. bRead: its last answer was read to the end; otherwise it was cut
    // (a failure, a stop, or a sink that wanted no more of it).
    virtual void OnEnd(bool bRead) = 0;
};

// Watches every try of the transfers it is given to (CTransfers::Observe).
class CTransferObserver {
public:
    virtual ~CTransferObserver() = default;
    virtual std::unique_ptr<CWireTap> Tap() = 0;
};
