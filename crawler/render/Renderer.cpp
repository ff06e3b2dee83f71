/*
 * Drives a set of browser tabs over a CDevToolsPipe to render queued pages. Each call gets an id
 * and, when it wants a reply, a deadline in m_calls. Pump, on the crawl's thread, dispatches
 * received messages, expires late calls, checks each rendering tab against its bound and idle
 * time, and starts queued pages on Ready tabs. The Fetch domain pauses every request a page makes,
 * and the crawl's fetcher answers it. A tab's generation rises whenever its page ends, so replies
 * and answers for an older page are dropped; Break fails every page for good.
 */
#include "Renderer.h"

#include <algorithm>

#include "Base64.h"
#include "RenderedDocument.h"

namespace {

using json = nlohmann::json;

// The error passed to replies whose deadline passed in Pump.
constexpr const char* kNoAnswer = "the browser did not answer in time";

// Whether a loaded document may still do something: it, or a document in one of its
// frames (an <object> of SVG...), holds a script or an event handler attribute (onload...);
// a frame from another origin cannot be looked into, and may.
constexpr const char* kRunsScripts = R"JS((function runs(w) {
  try {
    const d = w.document;
    if (d.getElementsByTagName('script').length > 0 ||
        d.evaluate("count(//@*[starts-with(name(), 'on')])", d, null, XPathResult.NUMBER_TYPE, null).numberValue > 0)
      return true;
    for (let i = 0; i < w.frames.length; ++i)
      if (runs(w.frames[i]))
        return true;
    return false;
  } catch (e) {
    return true;
  }
})(window))JS";

// Only the address and error are set here; Finish adds the page's lists.
CRenderResult Failed(const std::string& url, const std::string& error)
{
    CRenderResult result;
    result.strUrl = url;
    result.end = CRenderResult::End::Failed;
    result.strError = error;
    return result;
}

// These resource types set bFetchedData, and their addresses go to page.data rather than
// page.requested.
bool AsksForData(const std::string& resourceType)
{
    return resourceType == "XHR" || resourceType == "Fetch" || resourceType == "EventSource";
}

// The icon a browser asks every server for on its own, page or not: no part of the page
// (an icon the page names is found in its links).
bool IsBrowsersOwnIcon(const CAddress& address, const std::string& resourceType)
{
    return resourceType == "Other" && address.PathAndQuery() == "/favicon.ico";
}

}  // namespace

// The browser starts in the initializer list, so a failure throws before any tab exists. At least
// one tab is opened even when nTabs is zero or negative. Open only sends calls; the tabs become
// Ready as Pump handles the replies.
CRenderer::CRenderer(const Options& options, std::function<void()> wake)
    : m_options(options), m_browser(options.strBrowser)
{
    m_browser.Pipe().SetWake(std::move(wake));
    m_tabs.resize(static_cast<size_t>(std::max(1, options.nTabs)));
    for (size_t n = 0; n < m_tabs.size(); ++n)
        Open(n);
}

CRenderer::~CRenderer()
{
    // Cleared first, so the pipe's thread no longer calls the wake-up while the renderer is torn
    // down.
    m_browser.Pipe().SetWake({});
}

void CRenderer::Render(const CAddress& page, CRenderFetcher& fetcher, std::function<void(CRenderResult)> done)
{
    // Kept as text; StartQueued starts it at once when a tab is Ready.
    m_queue.push_back({page.Text(), &fetcher, std::move(done)});
    StartQueued();
}

void CRenderer::Drop()
{
    // Queued and rendering pages are dropped without calling their done: resetting the page
    // destroys its callback. The raised generation makes late replies and answers for it be
    // ignored, and the tab is replaced unless the renderer is broken.
    m_queue.clear();
    for (size_t n = 0; n < m_tabs.size(); ++n) {
        if (!m_tabs[n].page)
            continue;
        m_tabs[n].page.reset();
        ++m_tabs[n].nGeneration;
        if (m_strBroken.empty())
            Open(n);
    }
}

size_t CRenderer::Count() const
{
    return m_queue.size() + static_cast<size_t>(std::count_if(m_tabs.begin(), m_tabs.end(),
                                                              [](const Tab& tab) { return tab.page.has_value(); }));
}

void CRenderer::Send(const std::string& strSession, const std::string& method, json params, Reply reply,
                     Clock::duration bound)
{
    // A call without a reply leaves no record, so Dispatch ignores its answer.
    const int nId = m_nNextId++;
    json message = {{"id", nId}, {"method", method}, {"params", std::move(params)}};
    if (!strSession.empty())
        message["sessionId"] = strSession;
    if (reply)
        m_calls[nId] = {Clock::now() + bound, std::move(reply)};
    m_browser.Pipe().Send(message);
}

CRenderer::Reply CRenderer::ForTab(size_t nTab, std::function<void(const json&, const std::string&)> then)
{
    // The reply keeps the generation current when it is made. Example: made at generation 4, the
    // page finishes (5), and the reply never runs.
    return [this, nTab, nGeneration = m_tabs[nTab].nGeneration, then = std::move(then)](const json& result,
                                                                                      const std::string& error) {
        if (m_tabs[nTab].nGeneration == nGeneration)
            then(result, error);
    };
}

std::chrono::steady_clock::time_point CRenderer::Pump()
{
    // Once a message breaks the renderer, the rest of the batch is discarded; a json exception
    // from Dispatch or a reply, such as a missing field read with at, becomes a Break.
    for (const json& message : m_browser.Pipe().Take()) {
        if (!m_strBroken.empty())
            break;
        try {
            Dispatch(message);
        } catch (const json::exception& e) {
            Break(std::string("the browser sent a message not understood: ") + e.what());
        }
    }
    if (m_strBroken.empty()) {
        // Checked after the batch, so the messages the browser sent before it ended are still
        // handled.
        const std::string gone = m_browser.Gone();
        if (!gone.empty())
            Break("the browser ended: " + gone);
    }

    const auto now = Clock::now();
    // Expired replies are collected first and called afterwards, because a reply may Send and so
    // insert into m_calls while it is walked. Once one of them breaks the renderer, the rest are
    // skipped.
    std::vector<Reply> expired;
    for (auto it = m_calls.begin(); it != m_calls.end();) {
        if (it->second.deadline <= now) {
            expired.push_back(std::move(it->second.reply));
            it = m_calls.erase(it);
        } else {
            ++it;
        }
    }
    for (const Reply& reply : expired)
        if (m_strBroken.empty())
            reply(json::object(), kNoAnswer);
    for (size_t n = 0; n < m_tabs.size(); ++n)
        CheckSettled(n, now);
    // Render after a Break still queues the page, and StartQueued returns early for it, so such
    // pages fail here.
    while (!m_strBroken.empty() && !m_queue.empty()) {
        Queued queued = std::move(m_queue.front());
        m_queue.pop_front();
        queued.done(Failed(queued.strUrl, m_strBroken));
    }
    StartQueued();

    // The earliest time Pump must run again is the nearest of these: a call deadline, a rendering
    // page's overall bound, or, for a loaded page with nothing pending, the end of its idle time.
    // It is max when nothing waits.
    auto next = Clock::time_point::max();
    for (const auto& [nId, call] : m_calls)
        next = std::min(next, call.deadline);
    for (const Tab& tab : m_tabs) {
        if (tab.state != Tab::State::Rendering)
            continue;
        next = std::min(next, tab.page->start + m_options.bound);
        if (tab.page->bLoaded && tab.page->pending.empty())
            next = std::min(next, tab.page->lastActivity + m_options.idle);
    }
    return next;
}

void CRenderer::Dispatch(const json& message)
{
    // A message with an id is a reply and one without is an event; an id also goes unmatched after
    // its deadline expired it or a Break cleared it.
    if (const auto id = message.find("id"); id != message.end()) {
        const auto call = m_calls.find(id->get<int>());
        if (call == m_calls.end())
            return;  // an answer nobody waits for (fulfilled requests)
        const Reply reply = std::move(call->second.reply);
        m_calls.erase(call);
        const auto error = message.find("error");
        reply(message.value("result", json::object()),
              error == message.end() ? "" : error->value("message", std::string("error")));
        return;
    }
    const std::string method = message.value("method", "");
    const json params = message.value("params", json::object());
    const std::string session = message.value("sessionId", "");
    // Events without a session come from the browser level; of those only a detached session
    // matters, and it is handled as a crash of that tab.
    if (session.empty()) {
        // A tab closed under us is lost with its page.
        if (method == "Target.detachedFromTarget") {
            const auto tab = m_sessions.find(params.value("sessionId", ""));
            if (tab != m_sessions.end())
                OnEvent(tab->second, "Inspector.targetCrashed", params);
        }
        return;
    }
    const auto tab = m_sessions.find(session);
    if (tab != m_sessions.end())
        OnEvent(tab->second, method, params);
}

void CRenderer::OnEvent(size_t nTab, const std::string& method, const json& params)
{
    Tab& tab = m_tabs[nTab];
    // Paused requests are answered in every state, so none stays paused; OnRequest aborts those
    // that come while no page renders.
    if (method == "Fetch.requestPaused")
        return OnRequest(nTab, params);
    // A crash fails the page, and Finish then replaces the tab. A tab without a page that is not
    // Opening is replaced here. An Opening tab is left to its own setup replies.
    if (method == "Inspector.targetCrashed") {
        if (tab.page)
            Fail(nTab, "the page's renderer crashed");
        else if (tab.state != Tab::State::Opening)
            Open(nTab);
        return;
    }
    if (tab.state != Tab::State::Rendering)
        return;
    Page& page = *tab.page;
    if (method == "Page.frameNavigated") {
        // A new document in the main frame: the page's (again, when a script reloads it).
        const json& frame = params.at("frame");
        // Only the main frame, which has no parentId, counts, and the about:blank each tab is
        // created on is ignored. The new loaderId stops load events of the earlier document from
        // matching.
        if (!frame.contains("parentId") && frame.value("url", "") != "about:blank") {
            page.strLoader = frame.value("loaderId", "");
            page.bLoaded = false;
        }
    } else if (method == "Page.lifecycleEvent") {
        if (params.value("name", "") == "load" && params.value("loaderId", "") == page.strLoader &&
            !page.strLoader.empty()) {
            page.bLoaded = true;
            page.lastActivity = Clock::now();
            // A document that runs nothing asks for nothing once loaded: read at once.
            Send(tab.strSession, "Runtime.evaluate", {{"expression", kRunsScripts}, {"returnByValue", true}},
                 ForTab(nTab, [this, nTab, loader = page.strLoader](const json& result, const std::string& error) {
                     Tab& tab = m_tabs[nTab];
                     // Checked when the answer comes: the tab must still render the same document
                     // with nothing pending, and the value must be exactly false. A missing value
                     // counts as true, so that page waits for its idle time.
                     if (error.empty() && tab.state == Tab::State::Rendering && tab.page->strLoader == loader &&
                         tab.page->pending.empty() && result.at("result").value("value", true) == false) {
                         tab.page->bRunsNothing = true;
                         Read(nTab, false);
                     }
                 }));
        }
    }
}

void CRenderer::OnRequest(size_t nTab, const json& params)
{
    Tab& tab = m_tabs[nTab];
    const std::string requestId = params.at("requestId").get<std::string>();
    const json& request = params.at("request");
    const std::string url = request.at("url").get<std::string>();
    const std::string resourceType = params.value("resourceType", "");
    const auto fail = [&](const char* reason) {
        Send(tab.strSession, "Fetch.failRequest", {{"requestId", requestId}, {"errorReason", reason}});
    };
    // A request that comes while the tab is Reading or has no page is aborted.
    if (!tab.page || tab.state != Tab::State::Rendering)
        return fail("Aborted");
    const std::optional<CAddress> address = CAddress::Parse(url);
    if (!address || IsBrowsersOwnIcon(*address, resourceType))
        return fail("BlockedByClient");
    Page& page = *tab.page;
    // Any request counts as activity, one refused below included, which delays the idle read.
    page.lastActivity = Clock::now();
    if (AsksForData(resourceType))
        page.bFetchedData = true;
    // The crawl only reads: a form sent or data posted is no file of the page. A frame's
    // document is a page of its own, which the crawl renders when it takes it.
    if (request.value("method", "") != "GET" ||
        (resourceType == "Document" && params.value("frameId", "") != tab.strTarget))
        return fail("BlockedByClient");
    // The page's own address is fetched through the crawl like any other address but is not
    // listed.
    if (address->Text() == page.strUrl) {
        // The page's own document.
    } else if (resourceType == "Document") {
        // A script or a refresh sends the page elsewhere: it stays, as a 204 answer leaves
        // it, and the crawl takes the address as a link to a page, under its rules.
        page.pages.insert(address->Text());
        // The 204 is sent without a reply and without entering pending, so it does not hold the
        // page from settling.
        return Send(tab.strSession, "Fetch.fulfillRequest", {{"requestId", requestId}, {"responseCode", 204}});
    } else {
        (AsksForData(resourceType) ? page.data : page.requested).insert(address->Text());
    }
    // Inserted before Fetch, because done may be called at once, and Answer must then find the id
    // to erase it.
    page.pending.insert(requestId);
    // The weak pointer is made from m_alive, so a done called after the renderer is gone does
    // nothing.
    page.fetcher->Fetch(*address, [alive = std::weak_ptr<bool>(m_alive), this, nTab, nGeneration = tab.nGeneration,
                               requestId](CRenderAnswer answer) {
        if (!alive.expired())
            Answer(nTab, nGeneration, requestId, answer);
    });
}

void CRenderer::Answer(size_t nTab, unsigned nGeneration, const std::string& requestId,
                       const CRenderAnswer& answer)
{
    Tab& tab = m_tabs[nTab];
    // A stale answer (changed generation, no page, broken renderer) is dropped, and no failRequest
    // is sent for it.
    if (tab.nGeneration != nGeneration || !tab.page || !m_strBroken.empty())
        return;
    tab.page->pending.erase(requestId);
    tab.page->lastActivity = Clock::now();

    const auto fail = [&](const char* reason) {
        Send(tab.strSession, "Fetch.failRequest", {{"requestId", requestId}, {"errorReason", reason}});
    };
    using Outcome = CRenderAnswer::Outcome;
    if (answer.outcome == Outcome::Refused)
        return fail("BlockedByClient");
    // A status outside 100 to 999 or a body over kMaxAnswerBytes fails the request like a failed
    // transfer.
    if (answer.outcome == Outcome::Failed || answer.strBody.size() > kMaxAnswerBytes || answer.nStatus < 100 ||
        answer.nStatus > 999)
        return fail("Failed");
    json params = {{"requestId", requestId}};
    // The answer as the browser would have had it: not kept, so that every page asks
    // again and its requests are seen; open to scripts of other origins, as the crawl
    // gives every script what it asks.
    json headers = json::array({{{"name", "Cache-Control"}, {"value", "no-store"}},
                                {{"name", "Access-Control-Allow-Origin"}, {"value", "*"}}});
    if (!answer.strRedirect.empty()) {
        // The browser asks for where it leads, as it would: the document's address, and
        // so its base, is the final one.
        headers.push_back({{"name", "Location"}, {"value", answer.strRedirect}});
        // A redirect with a status outside 300 to 399 is sent as 302, so the browser follows
        // Location. Example: 200 with a redirect becomes 302, while 301 stays 301. No body is sent
        // with it.
        params["responseCode"] = answer.nStatus >= 300 && answer.nStatus < 400 ? answer.nStatus : 302;
    } else {
        if (!answer.strContentType.empty())
            headers.push_back({{"name", "Content-Type"}, {"value", answer.strContentType}});
        params["responseCode"] = answer.nStatus;
        // Fetch.fulfillRequest takes the body base64-encoded.
        params["body"] = Base64(answer.strBody);
    }
    params["responseHeaders"] = std::move(headers);
    Send(tab.strSession, "Fetch.fulfillRequest", std::move(params));
}

void CRenderer::Open(size_t nTab)
{
    Tab& old = m_tabs[nTab];
    if (!old.strTarget.empty())
        Send("", "Target.closeTarget", {{"targetId", old.strTarget}});
    // The old session is forgotten, so events still arriving for it find no tab.
    m_sessions.erase(old.strSession);
    Tab fresh;
    // The generation carries on from the old tab and rises, so replies to the old tab's calls are
    // dropped.
    fresh.nGeneration = old.nGeneration + 1;
    m_tabs[nTab] = std::move(fresh);

    // A failure at any setup step breaks the whole renderer, not just this tab.
    const auto failed = [this](const std::string& error) { Break("the browser could not open a tab: " + error); };
    // A window of its own: a tab behind another gets no layout, and an <object> waits
    // for one to load (its page never loads).
    Send("", "Target.createTarget", {{"url", "about:blank"}, {"newWindow", true}},
         ForTab(nTab, [this, nTab, failed](const json& result, const std::string& error) {
             if (!error.empty())
                 return failed(error);
             m_tabs[nTab].strTarget = result.at("targetId").get<std::string>();
             Send("", "Target.attachToTarget", {{"targetId", m_tabs[nTab].strTarget}, {"flatten", true}},
                  ForTab(nTab, [this, nTab, failed](const json& result, const std::string& error) {
                      if (!error.empty())
                          return failed(error);
                      Tab& tab = m_tabs[nTab];
                      tab.strSession = result.at("sessionId").get<std::string>();
                      m_sessions[tab.strSession] = nTab;
                      const auto checked = ForTab(nTab, [failed](const json&, const std::string& error) {
                          if (!error.empty())
                              failed(error);
                      });
                      Send(tab.strSession, "Fetch.enable", {{"patterns", json::array({{{"urlPattern", "*"}}})}},
                           checked);
                      Send(tab.strSession, "Page.enable", json::object(), checked);
                      Send(tab.strSession, "Page.setLifecycleEventsEnabled", {{"enabled", true}},
                           ForTab(nTab, [this, nTab, failed](const json&, const std::string& error) {
                               if (!error.empty())
                                   return failed(error);
                               m_tabs[nTab].state = Tab::State::Ready;
                               StartQueued();
                           }));
                  }));
         }));
}

void CRenderer::StartQueued()
{
    if (!m_strBroken.empty())
        return;
    // Tabs are filled in index order, one queued page each, while pages wait.
    for (size_t n = 0; n < m_tabs.size() && !m_queue.empty(); ++n) {
        Tab& tab = m_tabs[n];
        if (tab.state != Tab::State::Ready)
            continue;
        Queued queued = std::move(m_queue.front());
        m_queue.pop_front();
        const auto now = Clock::now();
        tab.state = Tab::State::Rendering;
        tab.page = Page{};
        tab.page->strUrl = queued.strUrl;
        tab.page->fetcher = queued.fetcher;
        tab.page->done = std::move(queued.done);
        tab.page->start = tab.page->lastActivity = now;
        Send(tab.strSession, "Page.navigate", {{"url", tab.page->strUrl}},
             ForTab(n, [this, n](const json& result, const std::string& error) {
                 // In Reading the generation is still the same, so the state is checked too: a
                 // page already being read ignores its late navigation reply.
                 if (m_tabs[n].state != Tab::State::Rendering)
                     return;
                 // A navigation that fails without a protocol error reports it in errorText.
                 const std::string failure = error.empty() ? result.value("errorText", "") : error;
                 if (!failure.empty())
                     Fail(n, failure);
             }),
             // The answer comes once the page's own answer came: the bound cuts first.
             m_options.bound + kCallBound);
    }
}

void CRenderer::CheckSettled(size_t nTab, Clock::time_point now)
{
    Tab& tab = m_tabs[nTab];
    if (tab.state != Tab::State::Rendering)
        return;
    const Page& page = *tab.page;
    // Reaching the bound cuts the page even when it is still busy; Cut then marks the result.
    if (now >= page.start + m_options.bound)
        Read(nTab, true);
    else if (page.bLoaded && page.pending.empty() && now >= page.lastActivity + m_options.idle)
        Read(nTab, false);
}

void CRenderer::Read(size_t nTab, bool bCut)
{
    Tab& tab = m_tabs[nTab];
    // Reading stops CheckSettled from reading again and makes OnRequest abort new requests.
    tab.state = Tab::State::Reading;
    Send(tab.strSession, "Runtime.evaluate",
         {{"expression", RenderedDocumentScript(kMaxDocumentChars)}, {"returnByValue", true}},
         ForTab(nTab, [this, nTab, bCut](const json& result, const std::string& error) {
             if (!error.empty())
                 return Fail(nTab, "the document could not be read: " + error);
             if (const auto exception = result.find("exceptionDetails"); exception != result.end())
                 return Fail(nTab, "the document could not be read: " + exception->value("text", std::string()));
             // A missing url or html throws a json exception, which Pump turns into a Break; an
             // expired reply never gets this far, since its error is set.
             const json& value = result.at("result").at("value");
             if (value.contains("error"))
                 return Fail(nTab, value.at("error").get<std::string>());
             CRenderResult rendered;
             rendered.end = bCut ? CRenderResult::End::Cut : CRenderResult::End::Settled;
             rendered.strDocumentUrl = value.at("url").get<std::string>();
             rendered.strDocument = value.at("html").get<std::string>();
             Finish(nTab, std::move(rendered));
         }));
}

void CRenderer::Fail(size_t nTab, const std::string& error)
{
    Finish(nTab, Failed(m_tabs[nTab].page->strUrl, error));
}

void CRenderer::Finish(size_t nTab, CRenderResult result)
{
    // The page is moved out and the tab left Opening, so that done may call Render safely.
    Page page = std::move(*m_tabs[nTab].page);
    m_tabs[nTab].page.reset();
    m_tabs[nTab].state = Tab::State::Opening;
    result.strUrl = page.strUrl;
    result.requested.assign(page.requested.begin(), page.requested.end());
    result.data.assign(page.data.begin(), page.data.end());
    result.pages.assign(page.pages.begin(), page.pages.end());
    result.bFetchedData = page.bFetchedData;
    // Answers and replies for this page are dropped from now on.
    ++m_tabs[nTab].nGeneration;
    // A broken renderer leaves the tab Opening, so StartQueued never uses it again.
    if (m_strBroken.empty()) {
        // A page that runs nothing left its tab quiet: the next page may follow it there.
        // Otherwise the tab is replaced, so that nothing a script still does reaches the next.
        if (page.bRunsNothing)
            m_tabs[nTab].state = Tab::State::Ready;
        else
            Open(nTab);
    }
    // done is called after the tab's state is settled; StartQueued then gives the tab, or another
    // one, the next queued page.
    page.done(std::move(result));
    StartQueued();
}

void CRenderer::Break(const std::string& reason)
{
    // Only the first reason counts.
    if (!m_strBroken.empty())
        return;
    m_strBroken = reason;
    // Pending calls are dropped without their replies. Each page fails through Finish, which opens
    // no tab once broken, and then each queued page fails.
    m_calls.clear();
    for (size_t n = 0; n < m_tabs.size(); ++n)
        if (m_tabs[n].page)
            Fail(n, reason);
    while (!m_queue.empty()) {
        Queued queued = std::move(m_queue.front());
        m_queue.pop_front();
        queued.done(Failed(queued.strUrl, reason));
    }
}
