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

// A request that outlasts the render's bound keeps the page busy even when a loaded
// machine holds its timers back.
constexpr const char* kNever = "<!DOCTYPE html><html><body><p>Busy page</p><script>fetch('wait.json'); "
                               "let n = 0; setInterval(() => fetch('tick.json?' + n++), 100);</script></body></html>";

// The start page of the scripted site: its version 1, or a later one that shows one
// more picture.
std::string StartPage(int nVersion)
{
    return std::string("<!DOCTYPE html><html><head><title>Start</title><link rel=\"stylesheet\" href=\"style.css\">"
                       "<script src=\"app.js\"></script></head><body><h1>Start page</h1><div id=\"nav\"></div>"
                       "<div id=\"pics\"></div><script>\n"
                       "document.getElementById('nav').innerHTML = '<a href=\"/r/second.html\">Second</a> "
                       "<a href=\"third.html\">Third</a> <a href=\"/r/never.html\">Never</a> "
                       "<a href=\"leaves.html\">Leaves</a>';\n") +
           (nVersion > 1 ? "pictureNames.push('new.gif');\n" : "") +
           "for (const name of pictureNames) {\n"
           "  const img = document.createElement('img');\n"
           "  img.src = '/r/pics/' + name;\n"
           "  document.getElementById('pics').appendChild(img);\n"
           "}\n"
           "</script></body></html>";
}

// A site built by its scripts, every answer with a validator. The start page writes its
// links and inserts its pictures (site-relative names: they read from disk only once
// rewritten); the second page fetches its text as JSON; the third writes relative names
// that the copy keeps, and a link to another server's page, which the copy lacks either
// way, so it works from disk as served, its script running there; one
// sends itself to another server's page, which the crawl does not take, then to one of
// the site, which it does; the last is never idle.
void ServeScriptedSite(CrawlFixture& fixture)
{
    const auto add = [&](const std::string& path, std::string body, const char* type = nullptr) {
        CAnswer answer{200, std::move(body), {{"ETag", "\"1\""}}};
        if (type)
            answer.headers.emplace_back("Content-Type", type);
        fixture.site.Add(path, answer);
    };
    add("/r/", StartPage(1));
    add("/r/app.js", "var pictureNames = ['a.gif', 'b.gif'];");
    add("/r/style.css", "body { background: url(pics/bg.gif) }");
    add("/r/second.html",
        "<!DOCTYPE html><html><head><title>Second</title><link rel=\"stylesheet\" href=\"style.css\"></head>"
        "<body><p id=\"text\">loading</p><script>\n"
        "fetch('data.json').then(r => r.json()).then(d => {\n"
        "  document.getElementById('text').innerHTML = d.text + ' <a href=\"' + d.next + '\">next</a>';\n"
        "});\n"
        "</script></body></html>");
    add("/r/data.json", "{\"text\": \"Text that came as JSON\", \"next\": \"/r/fourth.html\"}", "application/json");
    add("/r/third.html", "<!DOCTYPE html><html><head><title>Third</title><link rel=\"stylesheet\" "
                         "href=\"style.css\"></head><body><p>Third page</p><div id=\"more\"></div>"
                         "<script src=\"third.js\"></script></body></html>");
    add("/r/third.js", "document.getElementById('more').innerHTML = '<a href=\"fourth.html\">Fourth</a> "
                       "<img src=\"pics/c.gif\"> <a href=\"" + fixture.other.Url("/r/away.html") + "\">Away</a>';");
    add("/r/fourth.html", "<!DOCTYPE html><html><body><p>Fourth page</p></body></html>");
    add("/r/never.html", kNever);
    fixture.site.Add("/r/wait.json", CAnswer{200, "{}", {}, std::string::npos, 0, 3000});
    add("/r/leaves.html", "<!DOCTYPE html><html><body><p>Leaving</p><script>location.href = '" +
                              fixture.other.Url("/r/elsewhere.html") +
                              "'; setTimeout(() => location.href = 'arrived.html', 200);</script></body></html>");
    add("/r/arrived.html", "<!DOCTYPE html><html><body><p>Arrived</p></body></html>");
    fixture.other.Add("/r/elsewhere.html", "<!DOCTYPE html><html><body><p>Another server's page</p></body></html>");
    for (const char* name : {"a", "b", "c", "bg", "new"})
        add(std::string("/r/pics/") + name + ".gif", kGif);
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
                             "fourth.html", "never.html", "arrived.html", "pics/a.gif", "pics/b.gif", "pics/c.gif",
                             "pics/bg.gif"})
        EXPECT_TRUE(copy.contains(Page(name))) << name;
    EXPECT_EQ(RepeatedRequests(), std::vector<std::string>{});
    EXPECT_EQ(DanglingLinks(), std::vector<std::string>{});
    // Where a script sends its page is a link to a page: another server's is not fetched.
    for (const std::string& request : RequestLog())
        EXPECT_EQ(request.find("elsewhere"), std::string::npos) << request;

    // What each page's scripts came to, said in its row.
    const std::string folder = dest + "/" + site.Authority() + "/r/";
    EXPECT_NE(RowOf("Index.htm").find("| ok, rendered | "), std::string::npos) << RowOf("Index.htm");
    EXPECT_NE(RowOf("second.html").find("| ok, rendered | "), std::string::npos) << RowOf("second.html");
    EXPECT_NE(RowOf("third.html").find("| ok | "), std::string::npos) << RowOf("third.html");
    EXPECT_NE(RowOf("leaves.html").find("| ok | "), std::string::npos) << RowOf("leaves.html");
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

// An update asks whether each file changed: what did not is neither fetched nor
// rendered again, and what its pages led to is followed from the state. The start page
// changed: it is rendered again, and its scripts' files are answered from the copy.
TEST_F(RenderCrawlTest, AnUpdateRendersOnlyWhatChanged)
{
    Crawl(site.Url("/r/"));
    const std::set<std::string> files = SavedFiles();
    std::map<std::string, std::string> whole;
    for (const std::string& file : files)
        whole[file] = Saved(file);
    site.Add("/r/", CAnswer{200, StartPage(2), {{"ETag", "\"2\""}}});
    settings.mode = CaptureMode::Update;
    ClearRequestLog();
    Crawl(site.Url("/r/"));

    std::set<std::string> now = files;
    now.insert(Page("pics/new.gif"));
    EXPECT_EQ(SavedFiles(), now);
    whole[Page("Index.htm")] = Saved(Page("Index.htm"));
    for (const std::string& file : files)
        EXPECT_EQ(Saved(file), whole[file]) << file;
    EXPECT_NE(RowOf("Index.htm").find("| ok, rendered | "), std::string::npos) << RowOf("Index.htm");
    EXPECT_NE(RowOf("second.html").find("| unchanged | "), std::string::npos) << RowOf("second.html");
    EXPECT_NE(Saved(Page("Index.htm")).find("<img src=\"pics/new.gif\""), std::string::npos);
    EXPECT_EQ(state->changes.nNew, 1);
    EXPECT_EQ(state->changes.nChanged, 1);
    EXPECT_EQ(state->changes.nUnchanged, static_cast<int64_t>(files.size()) - 1);
    EXPECT_EQ(RepeatedRequests(), std::vector<std::string>{});
}

// Stopped after any number of files, then continued, a capture that runs the scripts
// gives the copy of one that was never stopped: what the first run recorded is neither
// asked for nor rendered again, and what its pages led to is followed from the state.
TEST_F(RenderCrawlTest, AStoppedCaptureContinuedIsTheSameCopy)
{
    settings.fetch.nConnections = 2;
    auto tree = [this] {
        std::map<std::string, std::string> files;
        for (const std::string& file : SavedFiles())
            files[file] = Saved(file);
        return files;
    };
    Crawl(site.Url("/r/"));
    const std::map<std::string, std::string> whole = tree();
    const int64_t nWholeFiles = state->Count(Counter::Files);
    ASSERT_GT(whole.size(), 10u);

    for (int nStopAfter : {1, 4, 8}) {
        SCOPED_TRACE("stopped after " + std::to_string(nStopAfter));
        fs::remove_all(dest);
        Prepare();
        settings.mode = CaptureMode::New;
        StopAfterRows(nStopAfter);
        ClearRequestLog();
        Crawl(site.Url("/r/"));
        std::set<std::string> recorded;
        store->ForEachRecorded([&](const CStoredTask& task) {
            if (task.nStatus != 0)
                recorded.insert(std::string(CAddress::Parse(task.strAddress)->PathAndQuery()));
        });
        EXPECT_LT(tree().size(), whole.size());

        ClearRequestLog();
        stop = std::stop_source();
        view = CRecordingView();
        settings.mode = CaptureMode::Continue;
        Crawl(site.Url("/r/"));
        EXPECT_EQ(tree(), whole);
        EXPECT_EQ(state->Count(Counter::Files), nWholeFiles);
        for (const std::string& request : RequestLog())
            EXPECT_FALSE(recorded.contains(request.substr(request.find(' ') + 1))) << request << " asked again";
        EXPECT_EQ(RepeatedRequests(), std::vector<std::string>{});
    }
}
