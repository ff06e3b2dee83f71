// Servers that lie, never end, or send what no server should: each answer gets a clear
// row, nothing false is saved, and the copy stays whole.

#include <gtest/gtest.h>

#include <filesystem>

#include "CrawlFixture.h"

namespace fs = std::filesystem;

namespace {

struct CHostileCase {
    const char* path;
    CRawAnswer answer;        // what the server does
    std::string statement;    // the row's column 2
    std::string saved;        // column 4
    std::string content;      // what the copy holds; no copy when the row says no "ok"
};

TEST_F(CrawlFixture, HostileAnswersGetAClearRow)
{
    const std::string gif = "Content-Type: image/gif\r\n";
    const std::string announced = "HTTP/1.1 200 OK\r\n" + gif + "Content-Length: 1000\r\n\r\n";
    std::string headerLines;
    for (int i = 0; i < 10000; ++i)
        headerLines += "X-Line: " + std::string(1000, 'h') + "\r\n";
    const std::vector<CHostileCase> cases = {
        {"/longer.gif", {announced + "GIF89a"}, "....", "reset", ""},
        {"/shorter.gif", {"HTTP/1.1 200 OK\r\n" + gif + "Content-Length: 6\r\n\r\nGIF89a and more"}, "ok", "ok",
         "GIF89a"},
        {"/endless.gif", {"HTTP/1.1 200 OK\r\n" + gif + "\r\nGIF89a", std::string(65536, 'x')}, "size > parameter ",
         "", ""},
        {"/ftp.gif", {"HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1/x.gif\r\nContent-Length: 0\r\n\r\n"},
         "moved", "redirect refused", ""},
        {"/file.gif", {"HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n"},
         "moved", "redirect refused", ""},
        {"/headers.gif", {"HTTP/1.1 200 OK\r\nX-Big: " + std::string(10 << 20, 'h') + "\r\n\r\nGIF"}, "Connection",
         "header too large", ""},
        {"/noise.gif", {"no HTTP here\r\n\r\n"}, "Connection", "*", ""},
        // Waits: a byte every two seconds is a stall, in the head or in the body, and so
        // is a body that stops short and leaves its connection open.
        {"/slow-header.gif", {"HTTP/1.1 200 OK\r\nX-Slow: ", "a", 2000}, "Connection", "stalled", ""},
        {"/slow-body.gif", {announced + "G", "x", 2000}, "....", "stalled", ""},
        {"/idle-body.gif", {announced + "G", "", 0, true}, "....", "stalled", ""},
        {"/loop.gif", {"HTTP/1.1 302 Found\r\nLocation: /loop.gif\r\nContent-Length: 0\r\n\r\n"}, "moved",
         "redirect loop", ""},
        {"/header-lines.gif", {"HTTP/1.1 200 OK\r\n" + headerLines + "\r\nGIF"}, "Connection", "header too large", ""},
    };
    CRawServer raw("127.0.0.1");
    std::string page;
    for (const CHostileCase& c : cases) {
        raw.Add(c.path, c.answer);
        page += "<img src=\"" + raw.Url(c.path) + "\">";
    }
    // A robots.txt that trickles for ever is not read in time: it counts as unreachable,
    // and every picture is asked.
    settings.fetch.bObeyRobots = true;
    raw.Add("/robots.txt", CRawAnswer{"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n", "# ", 250});
    site.Add("/d/", page);
    settings.fetch.nConnections = 4;
    settings.lMaxFileSize = 100000;
    settings.times.stall = std::chrono::seconds(1);
    settings.times.robots = std::chrono::seconds(1);
    // Each wait is bounded well within the half minute left.
    settings.nMaxMinutes = 1;
    settings.timeStart = std::time(nullptr) - 30;
    Crawl(site.Url("/d/"));

    for (size_t i = 0; i < cases.size(); ++i) {
        const CHostileCase& c = cases[i];
        const int nRow = static_cast<int>(i) + 2;
        SCOPED_TRACE(c.path);
        EXPECT_EQ(view.Cell(nRow, 1), c.path + 1);
        EXPECT_EQ(view.Cell(nRow, 2), c.statement);
        if (c.saved == "*")
            EXPECT_FALSE(view.Cell(nRow, 4).empty());
        else
            EXPECT_EQ(view.Cell(nRow, 4), c.saved);
        const std::string copy = dest + "/" + raw.Authority() + c.path;
        EXPECT_EQ(fs::exists(copy), !c.content.empty());
        if (!c.content.empty()) {
            EXPECT_EQ(ReadFile(copy), c.content);
        }
    }
    EXPECT_EQ(view.Cell(4, 3), "120000");  // the endless answer, cut at the read limit
    EXPECT_EQ(state->strFatal, "");        // the capture went on to its end
    EXPECT_EQ(DanglingLinks(), std::vector<std::string>{});
}

// Names a file system cannot hold as they are, and names of odd bytes: saved inside the
// destination, and the links lead to them.
TEST_F(CrawlFixture, OddAndLongNamesAreSavedAndLinked)
{
    const std::string longName(300, 'n');
    site.Add("/d/", "<img src=\"" + longName + ".gif\"><img src=\"a%00b.gif\"><img src=\"sp ace&amp;%22q%22.gif\">"
                    "<img src=\"caf\xc3\xa9.gif\"><img src=\"%2e%2e%2fup.gif\"><a href=\"" + longName + "/deep.htm\">d</a>");
    site.Add("/d/" + longName + ".gif", "GIF-long");
    site.Add("/d/a%00b.gif", "GIF-nul");
    site.Add("/d/sp%20ace&%22q%22.gif", "GIF-space");
    site.Add("/d/caf%C3%A9.gif", "GIF-cafe");
    site.Add("/d/%2e%2e%2fup.gif", "GIF-up");
    site.Add("/d/" + longName + "/deep.htm", "deep");
    Crawl(site.Url("/d/"));

    const std::set<std::string> saved = SavedFiles();
    EXPECT_EQ(saved.size(), 7u) << ::testing::PrintToString(saved);
    for (const std::string& file : saved)
        for (const auto& part : fs::path(file))
            EXPECT_LE(part.string().size(), 255u) << file;
    EXPECT_TRUE(saved.contains(Fill("{HA}/d/a%00b.gif")));
    EXPECT_TRUE(saved.contains(Fill("{HA}/d/%2e%2e%2fup.gif")));
    EXPECT_EQ(DanglingLinks(), std::vector<std::string>{});
}

}  // namespace
