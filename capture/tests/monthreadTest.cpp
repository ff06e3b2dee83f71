#include "monthread.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>

#include "CaptureLimits.h"
#include "CrawlState.h"
#include "ParamRecord.h"
#include "Report.h"
#include "TempFolder.h"
#include "FileText.h"

namespace fs = std::filesystem;

namespace {

// The window as a recording: a grid of cells and the calls that are not cell writes.
class CRecordingView : public CCaptureView {
public:
    std::vector<std::string> lines;
    std::map<std::pair<int, int>, std::string> grid;
    std::vector<std::string> calls;
    std::vector<CCaptureFigures> figures;
    std::function<void()> onCell;

    int AddressLineCount() override { return static_cast<int>(lines.size()); }
    std::string AddressLine(int n) override { return lines.at(static_cast<size_t>(n)); }
    void SetCell(int nRow, int nCol, const std::string& text) override
    {
        grid[{nRow, nCol}] = text;
        if (text == "Terminated")
            calls.push_back("Terminated " + std::to_string(nRow) + ',' + std::to_string(nCol));
        if (onCell)
            onCell();
    }
    void ShowFigures(const CCaptureFigures& shown) override { figures.push_back(shown); }
    void SetProgress(float fValue) override
    {
        if (fValue < 1)
            calls.push_back("Progress 0.1");
    }
    void SetCounter(Counter, int64_t) override {}
    void ShowIdle() override { calls.push_back("ShowIdle"); }
    void StopElapsedTimer() override { calls.push_back("StopElapsedTimer"); }
    void EndOfCapture() override { calls.push_back("EndOfCapture"); }

    std::string Cell(int nRow, int nCol) const
    {
        auto it = grid.find({nRow, nCol});
        return it == grid.end() ? std::string() : it->second;
    }
};

// Two small sites on one loopback server; every request is noted.
class monthreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(m_root / "app");
        m_dest = (m_root / "dest").string();
        fs::create_directories(m_dest);
        // One transfer at a time, so that the requests come in the crawl's order.
        std::ofstream(m_root / "app" / "_fetch.txt", std::ios::binary) << "connections=1\r\nrobots=0\r\n";
        std::ofstream(m_root / "app" / "_mime.txt", std::ios::binary)
            << FormatFileTypeRecord({"text/html", "Page", "htm", "Capture"})
            << FormatFileTypeRecord({"image/gif", "Image", "gif", "Capture"});

        m_site = {
            {"/a/index.htm", "<html><img src=\"x.gif\"><img src=\"y.gif\"><a href=\"more.htm\">m</a></html>"},
            {"/a/x.gif", "GIF89a-x"},
            {"/a/y.gif", "GIF89a-y"},
            {"/a/more.htm", "<html>more</html>"},
            {"/b/index.htm", "<html>b</html>"},
        };
        m_server.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(req.path);
            auto it = m_site.find(req.path);
            if (it == m_site.end())
                res.status = 404;
            else
                res.set_content(it->second, "application/octet-stream");
        });
        m_server.set_tcp_nodelay(true);  // small answers are not held back for an acknowledgement
        m_port = m_server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(m_port, 0);
        m_listener = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    void TearDown() override
    {
        m_server.stop();
        m_listener.join();
    }

    std::string Site(const std::string& path) { return "127.0.0.1:" + std::to_string(m_port) + path; }
    bool MarkerExists() { return fs::exists(m_root / "app" / "_reprise.txt"); }
    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    std::string Page(const std::string& name) { return ReadFile(fs::path(m_dest) / name); }

    // A capture as the window starts it, run to its end on the worker's own thread.
    void Capture(CRecordingView& view, const CCaptureLimits& limits, const monthread::Overrides& overrides = {})
    {
        monthread worker;
        m_pWorker = &worker;
        worker.Setup(view, (m_root / "app").string(), limits, m_dest, std::time(nullptr));
        worker.SetOverrides(overrides);
        worker.ResumeThread();
        worker.Wait();
        m_outcome = worker.Outcome();
        m_pWorker = nullptr;
    }
    void WriteApp(const std::string& name, const std::string& text)
    {
        std::ofstream(m_root / "app" / name, std::ios::binary) << text;
    }
    monthread* m_pWorker = nullptr;  // the worker of the capture under way
    CCaptureOutcome m_outcome;       // of the last capture

    CTempFolder m_temp{"trawlex-worker-"};
    const fs::path m_root = m_temp.Path();
    std::string m_dest;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_listener;
    std::mutex m_mutex;
    std::map<std::string, std::string> m_site;  // path -> answer; the others are 404
    std::vector<std::string> m_requests;
};

const CCaptureLimits kOneLevel{100000, 1, 100, 10};

TEST_F(monthreadTest, EveryAddressLineIsCrawledAndTheSitesFollowOneAnotherInTheGrid)
{
    CRecordingView view;
    view.lines = {"  " + Site("/a/index.htm") + " ", "", " \t ", "HTTP://" + Site("/b/index.htm")};
    bool bMarkerDuringCrawl = false;
    view.onCell = [&] { bMarkerDuringCrawl = bMarkerDuringCrawl || MarkerExists(); };
    Capture(view, kOneLevel);

    EXPECT_EQ(Requests(), (std::vector<std::string>{"/a/index.htm", "/a/x.gif", "/a/y.gif", "/b/index.htm"}));
    // Rows 1 to 3 are the first site's, row 4 the second's, "Terminated" below them.
    EXPECT_EQ(view.Cell(1, 1), "index.htm");
    EXPECT_EQ(view.Cell(3, 1), "y.gif");
    EXPECT_EQ(view.Cell(4, 1), "index.htm");
    EXPECT_EQ(view.Cell(4, 4), "ok");
    EXPECT_EQ(view.Cell(5, 1), "Terminated");
    EXPECT_EQ(view.calls, (std::vector<std::string>{"Progress 0.1", "Terminated 5,1", "ShowIdle", "StopElapsedTimer",
                                                    "EndOfCapture"}));
    EXPECT_TRUE(bMarkerDuringCrawl);
    EXPECT_FALSE(MarkerExists());
    EXPECT_TRUE(fs::exists(fs::path(m_dest) / Site("/b/index.htm")));
    EXPECT_TRUE(Page("_StatUrl.htm").ends_with("\"Unresolved links\"</A>\r\n"));
}

TEST_F(monthreadTest, StopLeavesTheMarkerAndClosesThePages)
{
    CRecordingView view;
    view.lines = {Site("/a/index.htm"), Site("/b/index.htm")};
    view.onCell = [this] { m_pWorker->RequestStop(); };
    Capture(view, kOneLevel);

    // The stop came as the first fetch began: that one may or may not have reached the
    // server, nothing after it did.
    const std::vector<std::string> requests = Requests();
    EXPECT_LE(requests.size(), 1u);
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "/b/index.htm"), 0);
    // The fetch under way when the stop came is cut, and its row says so.
    EXPECT_EQ(view.Cell(1, 4), "cut");
    EXPECT_EQ(view.Cell(2, 1), "Terminated");
    EXPECT_EQ(view.calls.back(), "EndOfCapture");
    EXPECT_TRUE(m_outcome.bStopped);
    EXPECT_EQ(m_outcome.nCut, 1);
    EXPECT_EQ(m_outcome.figures.nSaved, 0);
    EXPECT_TRUE(MarkerExists());
    for (const char* page : {"_StatHtml.htm", "_StatLN.htm", "__htm.htm", "__gif.htm"})
        EXPECT_TRUE(Page(page).ends_with(kReportFooter)) << page;
    EXPECT_TRUE(Page("_StatUrl.htm").ends_with("\"Unresolved links\"</A>\r\n"));
}

// What the window and the terminal tell at the end: every address planned, the files
// saved, the one refused (unresolved, like a missing page), and where the copy starts.
TEST_F(monthreadTest, TheOutcomeCountsWhatTheCaptureDid)
{
    CRecordingView view;
    view.lines = {"127.0.0.1:1/refused.htm", Site("/a/index.htm")};
    Capture(view, kOneLevel);

    EXPECT_FALSE(m_outcome.bStopped);
    EXPECT_EQ(m_outcome.figures.nPlanned, 4);
    EXPECT_EQ(m_outcome.figures.nSaved, 3);
    EXPECT_EQ(m_outcome.figures.nNotSaved, 1);
    EXPECT_EQ(m_outcome.figures.nBytes, static_cast<int64_t>(Page(Site("/a/index.htm")).size() + 16));
    EXPECT_EQ(m_outcome.nCut, 0);
    EXPECT_EQ(m_outcome.strStartCopy, (fs::path(m_dest) / Site("/a/index.htm")).string());
    EXPECT_EQ(m_outcome.emptyStarts, std::vector<std::string>{"http://127.0.0.1:1/refused.htm"});
    // The figures grow as each fetch is recorded and end as the outcome has them.
    ASSERT_FALSE(view.figures.empty());
    for (size_t i = 1; i < view.figures.size(); ++i) {
        EXPECT_GE(view.figures[i].nSaved, view.figures[i - 1].nSaved);
        EXPECT_GE(view.figures[i].nPlanned, view.figures[i - 1].nPlanned);
    }
    EXPECT_EQ(view.figures.back().nSaved, 3);
    EXPECT_EQ(view.figures.back().nNotSaved, 1);
    EXPECT_EQ(view.figures.back().nUnderWay, 0);
    EXPECT_EQ(view.Cell(1, 4), "refused");
}

TEST_F(monthreadTest, AMarkerAlreadyGoneDoesNotStopTheEnd)
{
    CRecordingView view;
    view.lines = {Site("/b/index.htm")};
    view.onCell = [this] { fs::remove(m_root / "app" / "_reprise.txt"); };
    Capture(view, kOneLevel);
    EXPECT_EQ(view.calls.back(), "EndOfCapture");
    EXPECT_TRUE(Page("_StatUrl.htm").ends_with("\"Unresolved links\"</A>\r\n"));
}

// The worker takes the limits it is handed (the caller read "_param.txt" before anything
// was made) and the terminal command's options over them; a "_param.txt" written since
// changes nothing in this capture.
TEST_F(monthreadTest, LimitsAreTheHandedOnesWithTheOptionsOverThem)
{
    const CCaptureLimits twoLevels{100000, 2, 100, 10};
    const std::vector<std::string> startOnly = {"/a/index.htm", "/a/x.gif", "/a/y.gif"};
    const std::vector<std::string> withLink = {"/a/index.htm", "/a/x.gif", "/a/y.gif", "/a/more.htm"};
    monthread::Overrides twoLevelsOption;
    twoLevelsOption.nMaxLevels = 2;
    struct Case {
        const char* name;
        CCaptureLimits handed;
        monthread::Overrides overrides;
        std::vector<std::string> requests;
    } cases[] = {
        {"nothing handed over", {}, {}, {}},
        {"two levels", twoLevels, {}, withLink},
        {"one level", kOneLevel, {}, startOnly},
        {"options win over the handed limits", kOneLevel, twoLevelsOption, withLink},
    };
    std::ofstream(m_root / "app" / "_param.txt", std::ios::binary) << "0000001000000000900100000100";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_dest);
        fs::create_directories(m_dest);
        m_requests.clear();
        CRecordingView view;
        view.lines = {Site("/a/index.htm")};
        Capture(view, c.handed, c.overrides);
        EXPECT_EQ(Requests(), c.requests);
        EXPECT_FALSE(MarkerExists());
        if (c.requests.empty()) {
            EXPECT_EQ(view.Cell(1, 1), "Terminated");
        }
    }
}

}  // namespace

namespace {

// The copy-check page against a site with one link of each reason: each address the
// copy does not hold, once, with the pages that link to it and why, after a table of how
// many each reason left out; the end of the capture gives the same counts.
TEST_F(monthreadTest, TheCopyCheckPageSaysWhyEachAddressIsNotInTheCopy)
{
    WriteApp("_fetch.txt", "connections=1\r\nrobots=1\r\n");
    WriteApp("_mime.txt", FormatFileTypeRecord({"text/html", "Page", "htm", "Capture"}) +
                              FormatFileTypeRecord({"application/pdf", "Document", "pdf", "Capture"}) +
                              FormatFileTypeRecord({"application/zip", "Archive", "zip", "No capture"}));
    WriteApp("Mots.txt", "needle");
    m_site = {
        {"/robots.txt", "User-agent: *\nDisallow: /c/private/\n"},
        {"/c/index.htm", "needle <img src=\"http://127.0.0.1:1/refused.gif\"><a href=\"big.pdf\">b</a>"
                         "<a href=\"a.zip\">z</a><a href=\"/x/out.htm\">o</a><a href=\"missing.htm\">m</a>"
                         "<a href=\"private/p.htm\">r</a><a href=\"notoken.htm\">t</a><a href=\"p1.htm\">1</a>"
                         "<a href=\"last.htm\">l</a>"},
        {"/c/big.pdf", std::string(30000, 'p')},
        {"/c/a.zip", "ZIP"},
        {"/x/out.htm", "needle"},
        {"/c/private/p.htm", "needle"},
        {"/c/notoken.htm", "hay"},
        {"/c/p1.htm", "needle <a href=\"deep.htm\">d</a><a href=\"missing.htm\">m</a>"},
        {"/c/deep.htm", "needle"},
        {"/c/last.htm", "needle"},
    };
    CRecordingView view;
    view.lines = {Site("/c/index.htm")};
    Capture(view, {1000, 2, 2, 10});  // files up to 1000 bytes (21000 read), 2 levels, 2 files

    const std::string h = "http://" + Site("/c/"), index = Site("/c/index.htm"), p1 = Site("/c/p1.htm");
    auto line = [](const std::string& address, const std::string& reason, const std::vector<std::string>& from) {
        std::string text = "<BR><A HREF=\"" + address + "\">" + address + "</A> : " + reason;
        for (size_t i = 0; i < from.size(); ++i)
            text += (i == 0 ? " ; linked from " : ", ") + ("<A HREF=\"" + from[i] + "\">" + from[i] + "</A>");
        return text + "\r\n";
    };
    const std::vector<std::pair<std::string, int64_t>> counts = {
        {"not found", 1},        {"no answer", 1},           {"outside the site", 1},
        {"beyond the level limit", 1}, {"files limit reached", 1}, {"larger than the size limit", 1},
        {"type not captured", 1}, {"robots.txt", 1},          {"token filter", 1}};
    std::string table = "<TABLE ALIGN=\"center\" BORDER=\"1\"><TR><TH>Not in the copy</TH><TH>Addresses</TH></TR>\r\n";
    for (const auto& [reason, nCount] : counts)
        table += "<TR><TD>" + reason + "</TD><TD>" + std::to_string(nCount) + "</TD></TR>\r\n";
    table += "</TABLE>\r\n";
    EXPECT_EQ(Page("_StatLN.htm"),
              std::string(kReportHeader) + table + line(h + "missing.htm", "not found (404)", {index, p1}) +
                  line("http://127.0.0.1:1/refused.gif", "no answer (refused)", {index}) +
                  line("http://" + Site("/x/out.htm"), "outside the site", {index}) +
                  line(h + "deep.htm", "beyond the level limit", {p1}) +
                  line(h + "last.htm", "files limit reached", {index}) +
                  line(h + "big.pdf", "larger than the size limit", {index}) +
                  line(h + "a.zip", "type not captured", {index}) + line(h + "private/p.htm", "robots.txt", {index}) +
                  line(h + "notoken.htm", "token filter", {index}) + std::string(kReportFooter));
    EXPECT_EQ(m_outcome.leftOut, counts);
    // Only what could be in the copy was asked.
    const std::vector<std::string> asked = Requests();
    for (const char* path : {"/c/a.zip", "/x/out.htm", "/c/deep.htm", "/c/last.htm", "/c/private/p.htm"})
        EXPECT_EQ(std::count(asked.begin(), asked.end(), path), 0) << path;
}

// An address many files link to: the first three are named, each once however often it
// links there, and the others counted.
TEST_F(monthreadTest, TheCopyCheckPageNamesThreeFilesThatLinkToAnAddressAndCountsTheOthers)
{
    m_site = {{"/c/index.htm", "<a href=\"missing.htm\">m</a><a href=\"p1.htm\">1</a><a href=\"p2.htm\">2</a>"
                               "<a href=\"p3.htm\">3</a><a href=\"p4.htm\">4</a>"}};
    for (const char* page : {"/c/p1.htm", "/c/p2.htm", "/c/p3.htm", "/c/p4.htm"})
        m_site[page] = "<a href=\"missing.htm\">m</a> <a href=\"missing.htm\">again</a>";
    CRecordingView view;
    view.lines = {Site("/c/index.htm")};
    Capture(view, {100000, 2, 100, 10});

    const std::string missing = "http://" + Site("/c/missing.htm");
    std::string line = "<BR><A HREF=\"" + missing + "\">" + missing + "</A> : not found (404)";
    const std::vector<std::string> named = {Site("/c/index.htm"), Site("/c/p1.htm"), Site("/c/p2.htm")};
    for (size_t i = 0; i < named.size(); ++i)
        line += (i == 0 ? " ; linked from " : ", ") + ("<A HREF=\"" + named[i] + "\">" + named[i] + "</A>");
    line += " and 2 more\r\n";
    EXPECT_NE(Page("_StatLN.htm").find(line), std::string::npos) << Page("_StatLN.htm");
}

}  // namespace
