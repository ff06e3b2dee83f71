#pragma once
#include <functional>
#include <string>

#include "Address.h"

// What the crawl answers for one address a rendered page asked for.
struct CRenderAnswer {
    enum class Outcome {
        Answered,  // the server's answer, whatever its status
        Refused,   // the crawl's rules do not take this address (robots.txt, limits, filters)
        Failed,    // the transfer failed (refused connection, time-out...)
    };
    Outcome outcome = Outcome::Failed;
    int nStatus = 200;
    std::string strContentType = {};
    // Where a redirect leads (absolute); the browser then asks for that address. Empty
    // for an answer that is no redirect.
    std::string strRedirect = {};
    std::string strBody = {};  // decoded; one over CRenderer::kMaxAnswerBytes is failed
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
    virtual void Fetch(const CAddress& address, std::function<void(CRenderAnswer)> done) = 0;
};
