#pragma once
#include <functional>
#include <string>

// What the crawl answers for one address a rendered page asked for.
struct CRenderAnswer {
    enum class Outcome {
        Answered,  // the server's answer, whatever its status
        Refused,   // the crawl's rules do not take this address (robots.txt, limits, filters)
        Failed,    // the transfer failed (refused connection, time-out...)
    };
    Outcome outcome = Outcome::Failed;
    int nStatus = 200;
    std::string strContentType;
    // Where the answer finally came from after redirects; empty when it is the address asked.
    std::string strFinalUrl;
    std::string strBody;  // decoded; one over CRenderer::kMaxAnswerBytes is failed
};

// How the renderer gets what a page asks for: from the crawl, so that every address is
// still fetched once, by the crawl, under its rules. The browser fetches nothing itself.
class CRenderFetcher {
public:
    virtual ~CRenderFetcher() = default;
    // Called on the crawl's thread, from CRenderer::Pump, for every GET of a page being
    // rendered, the page's own address included (the crawl has that one already). `done`
    // must be called once, on the crawl's thread, at once or later; once the page has
    // ended or the renderer is gone it does nothing.
    virtual void Fetch(const std::string& url, std::function<void(CRenderAnswer)> done) = 0;
};
