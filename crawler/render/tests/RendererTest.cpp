#include "Renderer.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "RenderError.h"
#include "TestSite.h"
#include "TransferFetcher.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using End = CRenderResult::End;

// Links, pictures and text that only scripts make; a start page served in ISO-8859-1.
constexpr const char* kStart =
    "<!DOCTYPE html><html><head><meta charset=\"iso-8859-1\"><title>Start</title>"
    "<script src=\"/app.js\"></script></head><body><p>caf\xe9</p><div id=\"nav\"></div><div id=\"pics\"></div>"
    "<button onclick=\"this.textContent = 'pressed'\">press</button>"
    "<script type=\"application/json\" id=\"data\">{\"a\": 1}</script>"
    "<script>\n"
    "document.getElementById('nav').innerHTML = '<a href=\"/second.html\">Second</a> <a href=\"/never.html\">Never</a>';\n"
    "for (const name of pictureNames) {\n"
    "  const img = document.createElement('img');\n"
    "  img.src = '/pics/' + name;\n"
    "  document.getElementById('pics').appendChild(img);\n"
    "}\n"
    "</script></body></html>";
constexpr const char* kApp = "var pictureNames = ['a.png', 'b.png'];";
constexpr const char* kSecond =
    "<!DOCTYPE html><html><head><title>Second</title><script type=\"module\" src=\"/second.js\"></script></head>"
    "<body><p id=\"text\">loading</p></body></html>";
constexpr const char* kSecondScript =
    "const data = await (await fetch('/data.json')).json();\n"
    "document.getElementById('text').innerHTML = data.text + ' <a href=\"' + data.next + '\">next</a>';\n";
constexpr const char* kData = "{\"text\": \"Text that came as JSON\", \"next\": \"/third.html\"}";
// Asks for something new every 100 ms: its network is never idle.
constexpr const char* kNever =
    "<!DOCTYPE html><html><body><p>busy</p><script>"
    "let n = 0; setInterval(() => fetch('/tick.json?' + n++), 100);"
    "</script></body></html>";

struct RendererTest : ::testing::Test {
    CTestSite site{"127.0.0.1"};

    RendererTest()
    {
        KeepRequestsLocal();
        site.Add("/", CAnswer{200, kStart, {{"Content-Type", "text/html; charset=iso-8859-1"}}});
        site.Add("/app.js", kApp);
        site.Add("/pics/a.png", "png a");
        site.Add("/pics/b.png", "png b");
        site.Add("/second.html", kSecond);
        site.Add("/second.js", kSecondScript);
        site.Add("/data.json", CAnswer{200, kData, {{"Content-Type", "application/json"}}});
        site.Add("/never.html", kNever);
        ClearRequestLog();
    }
};

// Renders the pages through a fetcher that reads the test site, driven as the crawl's
// loop drives it; returns the results in the order of the pages.
struct CRun {
    std::vector<CRenderResult> results;
    std::vector<std::string> asked, fetched;
};
CRun RenderPages(const std::vector<std::string>& urls, CRenderer::Options options)
{
    CTransfers transfers({4, 0, 10});
    CTransferFetcher fetcher(transfers);
    CRenderer renderer(options, fetcher, [&] { transfers.Wake(); });
    CRun run;
    run.results.resize(urls.size());
    for (size_t i = 0; i < urls.size(); ++i)
        renderer.Render(urls[i], [&run, i](CRenderResult result) { run.results[i] = std::move(result); });
    const auto giveUp = Clock::now() + 60s;
    while (renderer.Count() > 0 && Clock::now() < giveUp) {
        const auto next = std::min(renderer.Pump(), Clock::now() + 1s);
        if (transfers.Count() > 0)
            transfers.Run(next);
        else
            renderer.Wait(next);
    }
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
    EXPECT_EQ(start.strDocument.find("iso-8859-1"), std::string::npos);
    EXPECT_EQ(start.requested, (std::vector<std::string>{site.Url("/app.js"), site.Url("/pics/a.png"),
                                                         site.Url("/pics/b.png")}));
    EXPECT_FALSE(start.bFetchedData);

    ASSERT_EQ(second.end, End::Settled) << second.strError;
    EXPECT_NE(second.strDocument.find("Text that came as JSON <a href=\"/third.html\">next</a>"), std::string::npos)
        << second.strDocument;
    EXPECT_EQ(second.requested, (std::vector<std::string>{site.Url("/second.js"), site.Url("/data.json")}));
    EXPECT_TRUE(second.bFetchedData);

    // Cut at the bound, with the document as it stood.
    ASSERT_EQ(never.end, End::Cut) << never.strError;
    EXPECT_NE(never.strDocument.find("<p>busy</p>"), std::string::npos);
    EXPECT_TRUE(never.bFetchedData);
    EXPECT_GE(never.requested.size(), 5u);

    // Each address fetched once, and the server saw the fetcher's requests only: the
    // browser asked it for nothing itself.
    const std::set<std::string> asked(run.asked.begin(), run.asked.end());
    EXPECT_EQ(Sorted(run.fetched), std::vector<std::string>(asked.begin(), asked.end()));
    std::vector<std::string> served;
    for (const std::string& line : RequestLog())
        served.push_back("http://" + line.substr(0, line.find(' ')) + line.substr(line.find(' ') + 1));
    EXPECT_EQ(Sorted(served), Sorted(run.fetched));
    for (const CRenderResult& result : run.results)
        for (const std::string& url : result.requested)
            EXPECT_TRUE(Has(run.fetched, url)) << url;
}

}  // namespace
