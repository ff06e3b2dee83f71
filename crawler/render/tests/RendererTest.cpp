/*
 * Tests CRenderer with a real headless browser against a local test site, driven the way the crawl
 * drives it. Drive alternates Pump with CTransfers::Run, or with Wait when no transfer runs, and
 * RenderPages queues pages through one CTransferFetcher and collects the results by index. The
 * page tests check that script-made content reaches an inert UTF-8 document, that frames and
 * workers are handled, and that a never-idle page is cut at the bound. They also check that the
 * tab count does not change results and that the server sees only the fetcher's requests. The
 * browser tests check that unusable programs are refused, that the process group and folder are
 * removed, and that a killed browser fails every page.
 */
#include "Renderer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <thread>

#include "ProcessGroup.h"
#include "RenderError.h"
#include "TempFolder.h"
#include "TestSite.h"
#include "TransferFetcher.h"
#include "WholeFile.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using End = CRenderResult::End;

const CTransferTimes kQuick{10ms};

// Links, pictures and text that only scripts make; a start page served in ISO-8859-1.
constexpr const char* kStart =
    "<!DOCTYPE html><html><head><meta charset=\"iso-8859-1\"><title>Start</title>"
    "<script src=\"/app.js\"></script></head><body><p>caf\xe9</p><div id=\"nav\"></div><div id=\"pics\"></div>"
    "<button onclick=\"this.textContent = 'pressed'\">press</button><iframe src=\"/frame.html\"></iframe>"
    "<script type=\"application/json\" id=\"data\">{\"a\": 1}</script>"
    "<script>\n"
    "document.getElementById('nav').innerHTML = '<a href=\"/second.html\">Second</a> <a href=\"/never.html\">Never</a>';\n"
    "for (const name of pictureNames) {\n"
    "  const img = document.createElement('img');\n"
    "  img.src = '/pics/' + name;\n"
    "  document.getElementById('pics').appendChild(img);\n"
    "}\n"
    "</script></body></html>";
// Defines pictureNames, which the inline script of kStart needs; it is served through a redirect,
// so the redirect has to be followed before that script runs.
constexpr const char* kApp = "var pictureNames = ['a.png', 'b.png'];";
constexpr const char* kSecond =
    "<!DOCTYPE html><html><head><title>Second</title><script type=\"module\" src=\"/second.js\"></script></head>"
    "<body><p id=\"text\">loading</p></body></html>";
// A module script, so top-level await works. The WebSocket and the POST are requests that must
// appear in neither list of the result.
constexpr const char* kSecondScript =
    "try { new WebSocket('ws://' + location.host + '/socket'); } catch (e) {}\n"
    "fetch('/count', {method: 'POST', body: 'seen'}).catch(() => {});\n"
    "new Worker('/worker.js');\n"
    "const data = await (await fetch('/data.json')).json();\n"
    "document.getElementById('text').innerHTML = data.text + ' <a href=\"' + data.next + '\">next</a>';\n";
constexpr const char* kData = "{\"text\": \"Text that came as JSON\", \"next\": \"/third.html\"}";
// Waits for an answer that comes late, and asks for something new every 100 ms: its
// network is never idle.
constexpr const char* kNever =
    "<!DOCTYPE html><html><body><p>busy</p><script>"
    "fetch('/late.json'); let n = 0; setInterval(() => fetch('/tick.json?' + n++), 100);"
    "</script></body></html>";

struct RendererTest : ::testing::Test {
    CTestSite site{"127.0.0.1"};

    RendererTest()
    {
        KeepRequestsLocal();
        site.Add("/", CAnswer{200, kStart, {{"Content-Type", "text/html; charset=iso-8859-1"}}});
        // Moved: the browser follows the redirect through the fetcher too.
        site.Add("/app.js", CAnswer{301, "", {{"Location", "/js/app.js"}}});
        site.Add("/js/app.js", kApp);
        site.Add("/pics/a.png", "png a");
        site.Add("/pics/b.png", "png b");
        site.Add("/second.html", kSecond);
        site.Add("/second.js", kSecondScript);
        site.Add("/data.json", CAnswer{200, kData, {{"Content-Type", "application/json"}}});
        site.Add("/never.html", kNever);
        // The late answer kNever waits on, so that page never goes idle before its bound.
        site.Add("/late.json", CAnswer{200, "{}", {}, std::string::npos, 0, 5000});
        site.Add("/worker.js", "fetch('/from-worker.json');");
        site.Add("/from-worker.json", "{}");
        // The frame's picture must not show up among the start page's requests.
        site.Add("/frame.html", "<img src=\"/pics/in-frame.png\">");
        // Clears what the setup logged, so RequestLog later holds only what rendering asked of the
        // server.
        ClearRequestLog();
    }
};

// Renders the pages through a fetcher that reads the test site, driven as the crawl's
// loop drives it; returns the results in the order of the pages.
struct CRun {
    // What the fetcher was asked and what it fetched; the test expects each distinct address asked
    // to be fetched exactly once.
    std::vector<CRenderResult> results;
    std::vector<std::string> asked, fetched;
};
// The crawl's loop: transfers and renderer turn by turn until every page is rendered
// or `until` says so.
void Drive(CRenderer& renderer, CTransfers& transfers, const std::function<bool()>& until = {})
{
    // A give-up of 60 seconds makes a hung renderer fail the test instead of blocking it.
    const auto giveUp = Clock::now() + 60s;
    while (renderer.Count() > 0 && Clock::now() < giveUp && !(until && until())) {
        // Capped at one second ahead, so `until` is checked again even when Pump returns
        // time_point::max().
        const auto next = std::min(renderer.Pump(), Clock::now() + 1s);
        // As the renderer requires, Wait is used only when no transfer runs; otherwise Run's poll
        // is woken by transfers.Wake().
        if (transfers.Count() > 0)
            ASSERT_TRUE(transfers.Run(next)) << transfers.Broken();
        else
            renderer.Wait(next);
    }
}

CRun RenderPages(const std::vector<std::string>& urls, CRenderer::Options options)
{
    CTransfers transfers({4, 0, kQuick});
    CTransferFetcher fetcher(transfers);
    CRenderer renderer(options, [&] { transfers.Wake(); });
    CRun run;
    run.results.resize(urls.size());
    for (size_t i = 0; i < urls.size(); ++i)
        renderer.Render(*CAddress::Parse(urls[i]), fetcher,
                        [&run, i](CRenderResult result) { run.results[i] = std::move(result); });
    Drive(renderer, transfers);
    // Count() is still non-zero only when Drive stopped at its 60-second give-up.
    EXPECT_EQ(renderer.Count(), 0u) << "rendering did not end";
    run.asked = fetcher.Asked();
    run.fetched = fetcher.Fetched();
    return run;
}

bool Has(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

std::vector<std::string> Sorted(std::vector<std::string> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

TEST_F(RendererTest, WhatScriptsMakeIsInTheRenderedDocumentAndEveryRequestGoesThroughTheCrawl)
{
    CRenderer::Options options;
    options.nTabs = 2;
    options.bound = 3s;
    options.idle = 1s;  // room for a machine under load: what settles here settles in any case
    // Three pages on two tabs, so one page waits in the queue. never.html never idles, so it runs
    // until the 3 s bound and ends Cut.
    const CRun run = RenderPages({site.Url("/"), site.Url("/second.html"), site.Url("/never.html")}, options);
    const CRenderResult& start = run.results[0];
    const CRenderResult& second = run.results[1];
    const CRenderResult& never = run.results[2];

    ASSERT_EQ(start.end, End::Settled) << start.strError;
    EXPECT_EQ(start.strDocumentUrl, site.Url("/"));
    for (const char* made : {"<a href=\"/second.html\">Second</a>", "<a href=\"/never.html\">Never</a>",
                             "<img src=\"/pics/a.png\">", "<img src=\"/pics/b.png\">"})
        EXPECT_NE(start.strDocument.find(made), std::string::npos) << made << " in\n" << start.strDocument;
    // Made to work from disk: its scripts inert, data blocks and handlers kept, UTF-8.
    for (const char* kept : {"<!DOCTYPE html>", "<head><meta charset=\"utf-8\"><title>", "<p>caf\xc3\xa9</p>",
                             "<script src=\"/app.js\" type=\"text/plain\"></script>", "<script type=\"text/plain\">\ndocument",
                             "<script type=\"application/json\" id=\"data\">",
                             "<button onclick=\"this.textContent = 'pressed'\">"})
        EXPECT_NE(start.strDocument.find(kept), std::string::npos) << kept << " in\n" << start.strDocument;
    // The ISO-8859-1 declaration is gone: the meta tag now says utf-8 and the é is re-encoded as
    // C3 A9.
    EXPECT_EQ(start.strDocument.find("iso-8859-1"), std::string::npos);
    // A frame is a page of its own: neither its document nor what it shows is the page's.
    EXPECT_EQ(start.requested, (std::vector<std::string>{site.Url("/app.js"), site.Url("/js/app.js"),
                                                         site.Url("/pics/a.png"), site.Url("/pics/b.png")}));
    EXPECT_FALSE(start.bFetchedData);

    ASSERT_EQ(second.end, End::Settled) << second.strError;
    EXPECT_NE(second.strDocument.find("Text that came as JSON <a href=\"/third.html\">next</a>"), std::string::npos)
        << second.strDocument;
    // A worker's requests are answered by the crawl too; a WebSocket reaches nothing.
    EXPECT_EQ(second.requested, (std::vector<std::string>{site.Url("/second.js"), site.Url("/worker.js")}));
    EXPECT_EQ(second.data, (std::vector<std::string>{site.Url("/data.json"), site.Url("/from-worker.json")}));
    EXPECT_TRUE(second.bFetchedData);

    // Cut at the bound, with the document as it stood.
    ASSERT_EQ(never.end, End::Cut) << never.strError;
    EXPECT_NE(never.strDocument.find("<p>busy</p>"), std::string::npos);
    EXPECT_TRUE(never.bFetchedData);
    // Ticks come every 100 ms for a 3 s bound, so at least 5 leaves wide room on a slow machine.
    EXPECT_GE(never.data.size(), 5u);

    // Each address fetched once, and the server saw the fetcher's requests only: the
    // browser asked it for nothing itself. (Some of the never-ending page's were stopped
    // before they reached it.)
    const std::set<std::string> asked(run.asked.begin(), run.asked.end());
    EXPECT_EQ(Sorted(run.fetched), std::vector<std::string>(asked.begin(), asked.end()));
    std::vector<std::string> served;
    for (const std::string& line : RequestLog())
        served.push_back("http://" + line.substr(0, line.find(' ')) + line.substr(line.find(' ') + 1));
    // A duplicate would mean the server was asked for the same address twice.
    EXPECT_EQ(std::set<std::string>(served.begin(), served.end()).size(), served.size()) << "asked twice";
    for (const std::string& url : served)
        EXPECT_TRUE(Has(run.fetched, url)) << url << " was asked by the browser itself";
    // A worker's request reaches the server only through the fetcher.
    EXPECT_TRUE(Has(served, site.Url("/from-worker.json")));
    for (const CRenderResult& result : run.results)
        for (const auto* list : {&result.requested, &result.data})
            for (const std::string& url : *list)
                EXPECT_TRUE(Has(run.fetched, url)) << url;

    // One tab or three: the same pages.
    for (int nTabs : {1, 3}) {
        options.nTabs = nTabs;
        const CRun again = RenderPages({site.Url("/second.html"), site.Url("/")}, options);
        // The pages are queued in the opposite order from the first run, and each is compared with
        // its earlier result.
        for (const auto& [mine, theirs] : {std::pair{&again.results[0], &second}, std::pair{&again.results[1], &start}}) {
            EXPECT_EQ(mine->end, theirs->end) << nTabs << " tabs: " << mine->strUrl;
            EXPECT_EQ(mine->strDocument, theirs->strDocument) << nTabs << " tabs";
            EXPECT_EQ(mine->requested, theirs->requested) << nTabs << " tabs";
            EXPECT_EQ(mine->data, theirs->data) << nTabs << " tabs";
        }
    }
}

// Nothing of the browser outlives it: no process of its group still running, no child
// to reap, no folder.
void ExpectGone(pid_t pid, const std::string& folder)
{
    // -1 with ECHILD means no child with that pid is left unreaped.
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1) << "the browser is left to reap";
    EXPECT_EQ(errno, ECHILD);
    // A killed process ends once it is scheduled.
    const auto giveUp = Clock::now() + 2s;
    // The browser's pid is also its process group: the test at 609 kills -pid for the same reason.
    while (!LiveInGroup(pid).empty() && Clock::now() < giveUp)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(LiveInGroup(pid), std::vector<pid_t>());
    EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
}

TEST(BrowserTest, AnUnusableBrowserIsRefusedNamingThePackage)
{
    CTempFolder folder("trawlex-render-");
    const std::string notAProgram = (folder.Path() / "chromium").string();
    ASSERT_TRUE(WriteWholeFile(notAProgram, "no program"));
    // The file is made executable so that it reaches exec, which refuses it as no program.
    std::filesystem::permissions(notAProgram, std::filesystem::perms::owner_all);
    const struct {
        std::string program;
        std::string reason;
    } cases[] = {
        {"/nonexistent/chromium", "/nonexistent/chromium cannot be run: No such file or directory"},
        {notAProgram, notAProgram + " cannot be started: Exec format error"},
        {"/bin/false", "/bin/false did not start: exit status 1"},  // a program that ends at once
    };
    for (const auto& c : cases) {
        const std::string refusal = CheckBrowser(c.program);
        EXPECT_NE(refusal.find("needs Chromium (the Debian package chromium): "), std::string::npos) << refusal;
        EXPECT_NE(refusal.find(c.reason), std::string::npos) << refusal;
        CRenderer::Options options;
        options.strBrowser = c.program;
        EXPECT_THROW(CRenderer(options, [] {}), CRenderError) << c.program;
    }
    // The default browser must be usable, or the other tests could not run.
    EXPECT_EQ(CheckBrowser(kDefaultBrowser), "");
}

TEST(BrowserTest, TheBrowserAndItsFolderAreGoneAtTheEnd)
{
    pid_t pid = -1;
    std::string folder;
    {
        CBrowser browser(kDefaultBrowser);
        pid = browser.Process().Pid();
        folder = browser.Process().Folder();
        // Signal 0 only checks that the process exists.
        EXPECT_EQ(kill(pid, 0), 0);
        EXPECT_TRUE(std::filesystem::is_directory(folder + "/profile"));
    }
    ExpectGone(pid, folder);
}

TEST_F(RendererTest, ABrowserThatDiesEndsItsPagesAtOnce)
{
    pid_t pid = -1;
    std::string folder;
    {
        CTransfers transfers({4, 0, kQuick});
        CTransferFetcher fetcher(transfers);
        CRenderer::Options options;
        options.nTabs = 2;
        options.bound = 30s;
        CRenderer renderer(options, [&] { transfers.Wake(); });
        pid = renderer.Browser().Process().Pid();
        folder = renderer.Browser().Process().Folder();
        std::vector<CRenderResult> results;
        for (const char* page : {"/never.html", "/never.html", "/"})
            renderer.Render(*CAddress::Parse(site.Url(page)), fetcher,
                            [&](CRenderResult result) { results.push_back(std::move(result)); });

        const auto start = Clock::now();
        // Waits until five requests have been asked, so the browser is killed in the middle of
        // rendering.
        Drive(renderer, transfers, [&] { return fetcher.Asked().size() >= 5; });
        // A negative pid sends the signal to the whole group, helpers included.
        kill(-pid, SIGKILL);
        Drive(renderer, transfers);
        // 15 s is far below the 30 s bound, so ending by the bound would fail here.
        EXPECT_LT(Clock::now() - start, 15s) << "ended at once, not cut by the bound of 30 s";
        ASSERT_EQ(results.size(), 3u);
        for (const CRenderResult& result : results) {
            EXPECT_EQ(result.end, End::Failed);
            // rfind(prefix, 0) == 0 is a starts-with test; text after the signal may vary.
            EXPECT_EQ(result.strError.rfind("the browser ended: killed by signal 9", 0), 0u) << result.strError;
        }
        EXPECT_NE(renderer.Broken(), "");
        // Later pages fail at once.
        bool bFailed = false;
        renderer.Render(*CAddress::Parse(site.Url("/")), fetcher,
                        [&](CRenderResult result) { bFailed = result.end == End::Failed; });
        // A single Pump is enough: with Broken() set, the new page fails without involving the
        // browser.
        renderer.Pump();
        EXPECT_TRUE(bFailed);
    }
    ExpectGone(pid, folder);
}

}  // namespace
