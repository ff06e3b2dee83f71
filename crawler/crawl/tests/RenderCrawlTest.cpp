// Captures that run the pages' scripts in the headless browser, checked off-line in the
// browser too: each page of the copy opened from disk, with no network.
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <thread>

#include "CrawlFixture.h"
#include "LinkScanner.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

const std::string kGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                       "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02" "D\x01\x00;",
                       43);

constexpr const char* kNever = "<!DOCTYPE html><html><body><p>Busy page</p><script>"
                               "let n = 0; setInterval(() => fetch('tick.json?' + n++), 100);</script></body></html>";

// A site built by its scripts. The start page writes its links and inserts its pictures
// (site-relative names: they read from disk only once rewritten); the second page
// fetches its text as JSON; the third writes relative names that the copy keeps, so it
// works from disk as served, its script running there; the last is never idle.
void ServeScriptedSite(CrawlFixture& fixture)
{
    CTestSite& site = fixture.site;
    site.Add("/r/", "<!DOCTYPE html><html><head><title>Start</title><link rel=\"stylesheet\" href=\"style.css\">"
                    "<script src=\"app.js\"></script></head><body><h1>Start page</h1><div id=\"nav\"></div>"
                    "<div id=\"pics\"></div><script>\n"
                    "document.getElementById('nav').innerHTML = '<a href=\"/r/second.html\">Second</a> "
                    "<a href=\"third.html\">Third</a> <a href=\"/r/never.html\">Never</a>';\n"
                    "for (const name of pictureNames) {\n"
                    "  const img = document.createElement('img');\n"
                    "  img.src = '/r/pics/' + name;\n"
                    "  document.getElementById('pics').appendChild(img);\n"
                    "}\n"
                    "</script></body></html>");
    site.Add("/r/app.js", "var pictureNames = ['a.gif', 'b.gif'];");
    site.Add("/r/style.css", "body { background: url(pics/bg.gif) }");
    site.Add("/r/second.html",
             "<!DOCTYPE html><html><head><title>Second</title><link rel=\"stylesheet\" href=\"style.css\"></head>"
             "<body><p id=\"text\">loading</p><script>\n"
             "fetch('data.json').then(r => r.json()).then(d => {\n"
             "  document.getElementById('text').innerHTML = d.text + ' <a href=\"' + d.next + '\">next</a>';\n"
             "});\n"
             "</script></body></html>");
    site.Add("/r/data.json", CAnswer{200, "{\"text\": \"Text that came as JSON\", \"next\": \"/r/fourth.html\"}",
                                     {{"Content-Type", "application/json"}}});
    site.Add("/r/third.html", "<!DOCTYPE html><html><head><title>Third</title><link rel=\"stylesheet\" "
                              "href=\"style.css\"></head><body><p>Third page</p><div id=\"more\"></div>"
                              "<script src=\"third.js\"></script></body></html>");
    site.Add("/r/third.js", "document.getElementById('more').innerHTML = "
                            "'<a href=\"fourth.html\">Fourth</a> <img src=\"pics/c.gif\">';");
    site.Add("/r/fourth.html", "<!DOCTYPE html><html><body><p>Fourth page</p></body></html>");
    site.Add("/r/never.html", kNever);
    for (const char* name : {"a", "b", "c", "bg"})
        site.Add(std::string("/r/pics/") + name + ".gif", kGif);
    fixture.settings.fetch.bRender = true;
    fixture.settings.renderBound = 2s;
    fixture.settings.nMaxLevels = 3;
}

// The document of a page of the copy as the browser shows it, opened from disk with its
// scripts run and no network at all.
std::string OfflineDom(const std::string& file)
{
    std::vector<std::string> args = {"/usr/bin/chromium", "--headless", "--disable-gpu", "--no-first-run",
                                     "--proxy-server=127.0.0.1:9", "--proxy-bypass-list=<-loopback>",
                                     "--virtual-time-budget=5000", "--dump-dom", "file://" + file};
    if (geteuid() == 0)
        args.insert(args.begin() + 1, "--no-sandbox");
    std::string command;
    for (const std::string& arg : args)
        command += "'" + arg + "' ";
    FILE* pipe = popen((command + "2>/dev/null").c_str(), "r");
    std::string dom;
    if (!pipe)
        return dom;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        dom.append(buffer, n);
    pclose(pipe);
    return dom;
}

struct RenderCrawlTest : CrawlFixture {
    RenderCrawlTest() { ServeScriptedSite(*this); }

    std::string Page(const std::string& name) const { return site.Authority() + "/r/" + name; }
    // The row whose name column holds the name.
    std::string RowOf(const std::string& name) const
    {
        for (int nRow = 1; nRow < 100; ++nRow)
            if (view.Cell(nRow, 1) == name)
                return view.Row(nRow);
        return "";
    }
};

TEST_F(RenderCrawlTest, WhatScriptsMakeIsCapturedAndReadsOffline)
{
    Crawl(site.Url("/r/"));
    const std::set<std::string> copy = SavedFiles();
    for (const char* name : {"Index.htm", "app.js", "style.css", "second.html", "third.html", "third.js",
                             "fourth.html", "never.html", "pics/a.gif", "pics/b.gif", "pics/c.gif", "pics/bg.gif"})
        EXPECT_TRUE(copy.contains(Page(name))) << name;
    EXPECT_EQ(RepeatedRequests(), std::vector<std::string>{});
    EXPECT_EQ(DanglingLinks(), std::vector<std::string>{});

    // What each page's scripts came to, said in its row.
    const std::string folder = dest + "/" + site.Authority() + "/r/";
    EXPECT_NE(RowOf("Index.htm").find("| ok, rendered | "), std::string::npos) << RowOf("Index.htm");
    EXPECT_NE(RowOf("second.html").find("| ok, rendered | "), std::string::npos) << RowOf("second.html");
    EXPECT_NE(RowOf("third.html").find("| ok | "), std::string::npos) << RowOf("third.html");
    EXPECT_NE(RowOf("never.html").find("| ok, static copy: scripts cut at 2 s | "), std::string::npos)
        << RowOf("never.html");
    // The page that fetched data is saved as rendered, its scripts inert; the one whose
    // scripts only loaded files of the copy, as served; the one cut at the bound too.
    const std::string second = Saved(Page("second.html"));
    EXPECT_NE(second.find("Text that came as JSON <a href=\"fourth.html\""), std::string::npos) << second;
    EXPECT_NE(second.find("<script type=\"text/plain\">"), std::string::npos) << second;
    EXPECT_EQ(Saved(Page("never.html")), kNever);
    EXPECT_NE(Saved(Page("third.html")).find("<script src=\"third.js\" OLDREF="), std::string::npos);

    // Off-line in the browser: every page shows its text, and every link and picture in
    // it leads to a file of the copy.
    const std::map<std::string, std::vector<std::string>> shown = {
        {"Index.htm", {"Start page", ">Second</a>", ">Third</a>"}},
        {"second.html", {"Text that came as JSON"}},
        {"third.html", {"Third page", "<a href=\"fourth.html\">Fourth</a>", "<img src=\"pics/c.gif\">"}},
        {"fourth.html", {"Fourth page"}},
        {"never.html", {"Busy page"}},
    };
    ClearRequestLog();
    size_t nLinks = 0;
    for (const auto& [name, texts] : shown) {
        const std::string dom = OfflineDom(folder + name);
        for (const std::string& text : texts)
            EXPECT_NE(dom.find(text), std::string::npos) << text << " in " << name << ":\n" << dom;
        for (const CFoundLink& link : ScanHtml(dom)) {
            if (link.role == LinkRole::Base || link.value.empty() || !LinkScheme(link.value).empty())
                continue;
            ++nLinks;
            EXPECT_TRUE(fs::is_regular_file(fs::path(folder) / std::string(link.value)))
                << name << ": " << link.value;
        }
    }
    EXPECT_GT(nLinks, 10u);
    EXPECT_EQ(RequestLog(), std::vector<std::string>{}) << "the copy read from the server";
}

TEST_F(RenderCrawlTest, TheCopyDoesNotDependOnHowManyTabsRender)
{
    std::map<std::string, std::string> trees[2];
    const int tabs[2] = {1, 4};
    for (int run = 0; run < 2; ++run) {
        fs::remove_all(dest);
        Prepare();
        ClearRequestLog();
        settings.fetch.nConnections = tabs[run];
        Crawl(site.Url("/r/"));
        for (const std::string& file : SavedFiles())
            trees[run][file] = Saved(file);
        EXPECT_EQ(RepeatedRequests(), std::vector<std::string>{}) << tabs[run] << " tabs";
    }
    EXPECT_GT(trees[0].size(), 10u);
    EXPECT_EQ(trees[0], trees[1]);
}

TEST_F(RenderCrawlTest, WithoutRenderingTheCopyIsThePagesAsServed)
{
    settings.fetch.bRender = false;
    Crawl(site.Url("/r/"));
    EXPECT_EQ(SavedFiles(), (std::set<std::string>{Page("Index.htm"), Page("app.js"), Page("style.css"),
                                                    Page("pics/bg.gif")}));
}

}  // namespace
