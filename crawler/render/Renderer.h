#pragma once
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Browser.h"
#include "RenderFetcher.h"

// What rendering one page gave.
struct CRenderResult {
    enum class End {
        Settled,  // its network was idle: its document loaded and nothing was asked for `idle`
                  // (at once for a document without scripts)
        Cut,      // the bound came first: the document as it stood then
        Failed,   // no document: strError says why (the page's own answer failed, the
                  // browser ended...). The page keeps its static copy.
    };
    std::string strUrl;  // the page asked (its address's text)
    End end = End::Failed;
    std::string strError;
    // The rendered document (see RenderedDocument.h: scripts inert, UTF-8) and its address,
    // which differs from strUrl when a script changed it (history.pushState).
    std::string strDocumentUrl;
    std::string strDocument;
    // Every address the page asked to GET while it rendered (its scripts' workers included),
    // as normalised texts (CAddress), once each, the page's own left out; sorted, as the
    // order in which scripts running side by side ask is not the same from one run to the
    // next. The files it loaded (scripts, style sheets, pictures, fonts...), and apart the
    // data its scripts asked for (fetch, XMLHttpRequest, EventSource).
    std::vector<std::string> requested;
    std::vector<std::string> data;
    // The pages it tried to go to (a script setting its location, a refresh), sorted: the
    // browser stays on the page and fetches none of them.
    std::vector<std::string> pages;
    // A script asked for data (fetch, XMLHttpRequest, EventSource): the page as served
    // cannot work from disk, the rendered document can. Otherwise its scripts only loaded
    // files, which the copy holds, and the page as served works.
    bool bFetchedData = false;
};

// Renders pages in one headless browser with a few tabs: each page is opened from its
// server address, left until its network is idle (bounded), and read back. Every request
// of a tab is held by the browser and answered through the fetcher given with its page,
// so the browser fetches nothing itself; a request other than GET is failed, and so is
// a frame's document: a frame is a page of its own, rendered when the crawl takes it. A
// page never leaves for another document: where it would go is listed among its pages.
//
// Threading: everything runs on the crawl's thread, in Pump(). A thread of the pipe's own
// reads the browser's messages and calls `wake` (any thread) when one is there: the crawl
// passes its poll's wake-up (CTransfers::Wake) and calls Pump() after each turn of its
// loop, no later than the time Pump() last returned.
//
// A browser that ends or stops answering is no hang: every page being rendered or queued
// ends Failed, Broken() says why, and later pages fail at once.
class CRenderer {
public:
    struct Options {
        std::string strBrowser = kDefaultBrowser;
        int nTabs = 4;
        std::chrono::milliseconds idle{500};
        std::chrono::milliseconds bound{10000};
    };
    // The longest answer given to the browser, and the longest rendered document read back.
    static constexpr size_t kMaxAnswerBytes = 64u << 20;
    static constexpr size_t kMaxDocumentChars = 32u << 20;
    // The longest wait for the browser to answer one message.
    static constexpr std::chrono::seconds kCallBound{10};

    // Starts the browser; throws CRenderError (naming the package) when it cannot be used.
    CRenderer(const Options& options, std::function<void()> wake);
    ~CRenderer();  // ends the browser; `done` of pages not rendered is not called
    CRenderer(const CRenderer&) = delete;
    CRenderer& operator=(const CRenderer&) = delete;

    // Queues a page, once the crawl has fetched it; its requests go to `fetcher`, which
    // must live until `done` is called (from Pump(), once) or the page is dropped. `done`
    // may call Render, but must not destroy the renderer.
    void Render(const CAddress& page, CRenderFetcher& fetcher, std::function<void(CRenderResult)> done);
    // Forgets every page queued or being rendered, without calling their `done`: their
    // fetchers are asked nothing more, and answers they still give are dropped.
    void Drop();
    // Handles what the browser said, answers that came and the time bounds. Returns when
    // it must be called again at the latest (time_point::max(): only after a wake-up).
    std::chrono::steady_clock::time_point Pump();
    // When the crawl has no transfer running (CTransfers::Run returns at once): waits until
    // the browser says something or the deadline.
    void Wait(std::chrono::steady_clock::time_point deadline) { m_browser.Pipe().Wait(deadline); }
    // Pages queued or being rendered.
    size_t Count() const;
    // The longest a page is rendered.
    std::chrono::milliseconds Bound() const { return m_options.bound; }
    // Why the browser can no longer render, or empty.
    const std::string& Broken() const { return m_strBroken; }
    const CBrowser& Browser() const { return m_browser; }

private:
    using Clock = std::chrono::steady_clock;
    using Reply = std::function<void(const nlohmann::json& result, const std::string& error)>;

    struct Queued {
        std::string strUrl;
        CRenderFetcher* fetcher;
        std::function<void(CRenderResult)> done;
    };
    struct Page {
        std::string strUrl;
        CRenderFetcher* fetcher = nullptr;
        std::function<void(CRenderResult)> done;
        Clock::time_point start;
        Clock::time_point lastActivity;
        std::string strLoader;  // the main frame's document now, as the browser numbers it
        bool bLoaded = false;
        bool bRunsNothing = false;  // loaded, and holds no script nor handler
        std::set<std::string> pending;  // requests asked of the fetcher, not yet answered
        std::set<std::string> requested;
        std::set<std::string> data;
        std::set<std::string> pages;
        bool bFetchedData = false;
    };
    struct Tab {
        enum class State { Opening, Ready, Rendering, Reading };
        State state = State::Opening;
        std::string strTarget;
        std::string strSession;
        unsigned nGeneration = 0;  // changes with every page and every new target: late answers are dropped
        std::optional<Page> page;
    };
    struct Call {
        Clock::time_point deadline;
        Reply reply;
    };

    void Send(const std::string& strSession, const std::string& method, nlohmann::json params, Reply reply = {},
              Clock::duration bound = kCallBound);
    void Dispatch(const nlohmann::json& message);
    void OnEvent(size_t nTab, const std::string& method, const nlohmann::json& params);
    void OnRequest(size_t nTab, const nlohmann::json& params);
    void Answer(size_t nTab, unsigned nGeneration, const std::string& requestId, const CRenderAnswer& answer);
    void Open(size_t nTab);
    void StartQueued();
    void CheckSettled(size_t nTab, Clock::time_point now);
    void Read(size_t nTab, bool bCut);
    void Finish(size_t nTab, CRenderResult result);
    void Fail(size_t nTab, const std::string& error);
    void Break(const std::string& reason);
    // A reply for this tab's current page or target only.
    Reply ForTab(size_t nTab, std::function<void(const nlohmann::json&, const std::string&)> then);

    Options m_options;
    CBrowser m_browser;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);  // answers after the end are dropped
    int m_nNextId = 1;
    std::map<int, Call> m_calls;
    std::vector<Tab> m_tabs;
    std::unordered_map<std::string, size_t> m_sessions;
    std::deque<Queued> m_queue;
    std::string m_strBroken;
};
