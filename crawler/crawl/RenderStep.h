#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "HeldFetch.h"
#include "RenderFetcher.h"
#include "Renderer.h"
#include "TaskRecord.h"

class CCrawlState;
class CFetch;
class CLinkPlanner;

// The pages' scripts, run for the crawl of one site in the capture's headless browser
// (CRenderer). A page is rendered as soon as its fetch has ended, so that pages fetched
// ahead of their turn render side by side in the browser's tabs; it is processed in its
// turn, once rendered, so the copy does not depend on which render ended first.
//
// Every address the browser asks for is answered by the crawl, and fetched once:
// - by the task's own fetch, when the crawl has begun it (once it has ended);
// - from the copy, when the task is recorded: a scanned text with its links pointed back
//   at their addresses, as the server sent it;
// - otherwise, when robots.txt and the limits let it be fetched, by a fetch made now and
//   held for the task that the page's processing then plans (as a requisite: from any
//   server, whatever its type, like a requisite link of the page as served): that task
//   takes the answer instead of asking for it again.
// What the rules refuse, and what failed, fails in the browser.
//
// What the page led to is planned like a page's links when it is processed: the links
// of the rendered document, then every address its scripts loaded, as requisites (the
// data they asked for too, unless the bound cut them: such a page may ask for ever), and
// the pages they tried to send it to, as links to pages (the browser does not go). The
// page as served is saved when it works from disk as it did from its server: its render
// settled, no script fetched data (fetch, XMLHttpRequest), and every link its scripts
// wrote to a file of the copy reads there as written (a relative name the copy keeps).
// Otherwise the rendered document is saved, its scripts inert (see RenderedDocument.h).
// A render cut at the bound, or failed, keeps the page as served.
class CRenderStep : public CRenderFetcher {
public:
    // What the step asks of the site's crawl.
    struct CRules {
        // Whether robots.txt lets the address be fetched; nothing while it is being read.
        std::function<std::optional<bool>(const CAddress&)> allows;
        // The capture may still fetch: no limit reached, no stop.
        std::function<bool()> goesOn;
        // The GET of a known task (an update asks whether it changed).
        std::function<CTransferRequest(uint32_t nTask)> requestOf;
    };
    // The capture's renderer is state.renderer.
    CRenderStep(CCrawlState& state, CLinkPlanner& planner, CRules rules);
    // Drops the pages still being rendered and stops the fetches made for them.
    ~CRenderStep() override;
    CRenderStep(const CRenderStep&) = delete;
    CRenderStep& operator=(const CRenderStep&) = delete;

    // The fetch of a task begins. True when a fetch made for the browser is handed to
    // it: then it needs no transfer of its own.
    [[nodiscard]] bool Begin(uint32_t nTask, CFetch& fetch);
    // The task's fetch goes.
    void End(uint32_t nTask);
    // Whether the task may be processed: its page is rendered, or needs not be. A page
    // whose fetch has ended and is not yet rendering starts rendering.
    bool Ready(uint32_t nTask);
    // One wait of the crawl's loop while the task it processes next is not ready: the
    // browser's messages, the transfers, until something happened or the deadline. False
    // when the transfers cannot go on.
    [[nodiscard]] bool Run(std::chrono::steady_clock::time_point deadline);

    // What a page's render led to, told before its answer is processed: the records of
    // the links planned (at no place of the saved text), to keep before the text's own,
    // and what its row says of its scripts. When the rendered document is to be saved,
    // the fetch's text becomes it, and nServedHash is the hash of the page as served.
    struct CApplied {
        std::vector<CLinkRecord> links;
        std::string strNote;
        std::optional<uint64_t> nServedHash;
    };
    CApplied Apply(uint32_t nTask, CFetch& fetch);

    void Fetch(const CAddress& address, std::function<void(CRenderAnswer)> done) override;

    // The most the held fetches may keep in memory, all together: beyond it, what the
    // browser asks for next fails.
    static constexpr size_t kMaxHeldBytes = size_t{256} << 20;
    // How often an answer that waits for a file on its way to the disk looks again.
    static constexpr std::chrono::milliseconds kDiskPoll{5};

private:
    struct CWaiting {
        CAddress address;
        std::function<void(CRenderAnswer)> done;
    };
    std::chrono::steady_clock::time_point Pump();
    void StartRender(uint32_t nTask);
    // The answer to the browser, or nothing while it must wait (its fetch is started then).
    std::optional<CRenderAnswer> TryAnswer(const CAddress& address);
    CRenderAnswer AnswerOfFetch(uint32_t nTask, const CFetch& fetch);
    CRenderAnswer AnswerOfHeld(uint32_t nTask, const CHeldFetch& held);
    CRenderAnswer AnswerOfRecorded(uint32_t nTask);
    // The file the copy holds for the task; a scanned text with its links pointed back at
    // their addresses, read from the state (which the crawl then brings up to date).
    CRenderAnswer AnswerOfCopy(uint32_t nTask);
    size_t HeldBytes() const;
    bool FetchesRunning() const;

    CCrawlState& m_state;
    CRenderer& m_renderer;
    CLinkPlanner& m_planner;
    const CRules m_rules;
    std::map<uint32_t, CFetch*> m_fetches;  // the tasks begun, by task
    std::set<uint32_t> m_rendering;         // pages given to the renderer
    std::map<uint32_t, CRenderResult> m_results;
    std::map<std::string, std::unique_ptr<CHeldFetch>> m_held;  // by address, not yet handed to a task
    std::vector<std::unique_ptr<CHeldFetch>> m_handed;  // handed over or given up, still in flight
    std::vector<CWaiting> m_waiting;  // the browser's requests not yet answered
    bool m_bWaitsOnDisk = false;      // one of them waits for a file on its way to the disk
};
