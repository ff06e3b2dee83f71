#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "CrawlState.h"
#include "RecordingView.h"
#include "SiteCrawler.h"
#include "TempFolder.h"
#include "TestSite.h"

namespace fs = std::filesystem;

namespace {

// The report files are created empty, so after a crawl each holds exactly what that crawl wrote.
const char* const kReports[] = {"_StatUrl.htm", "_StatHtml.htm", "_StatLN.htm", "__htm.htm",
                                "__gif.htm",    "__jpg.htm",     "_StatEmail.txt"};

// A capture into a fresh destination, with a site on 127.0.0.1 and another server on
// 127.0.0.2.
struct CrawlTest : ::testing::Test {
    CTempFolder temp{"trawlex-crawler-"};
    std::string dest = temp.Path().string() + "/dest";
    std::string app = temp.Path().string() + "/app";
    CTestSite site{"127.0.0.1"};
    CTestSite other{"127.0.0.2"};
    CRecordingView view;
    CCrawlSettings settings;
    std::string forms;
    std::unique_ptr<CCrawlState> state;

    CrawlTest()
    {
        KeepRequestsLocal();
        ClearRequestLog();
        fs::create_directories(dest);
        fs::create_directories(app);
        // This page is copied into the site folder and used as the local name for links that are
        // not captured.
        WriteFile(app + "/_Erreur.htm", "<html>not captured</html>");
        for (const char* name : kReports)
            WriteFile(dest + "/" + name, "");
        // These settings apply to every crawl unless a test changes them before calling Crawl.
        settings.lMaxFileSize = 100000;
        settings.types = {"htm", "gif", "jpg"};
        settings.nMaxLevels = 3;
        settings.nMaxFiles = 100;
        settings.nMaxMinutes = 10;
        settings.timeStart = std::time(nullptr);
        settings.strDest = dest + "/";
        // The global flag the crawler checks for a stop; AStopFetchesNothingMore clears it.
        g_bCapturing = 1;
    }

    // One start address, as the capture worker runs it; the state is kept for checks.
    int Crawl(std::string address)
    {
        // A new state each time, so the counters start over and the current forms list is taken.
        state = std::make_unique<CCrawlState>(view, dest, app, forms);
        std::string localName;
        int nRow = 0;
        // Starts with an empty local name at level 0; nRow comes back as the last row used.
        CSiteCrawler(*state, settings, address, localName, 0, nRow);
        return nRow;
    }

    // The folder of the site below the destination.
    std::string SiteFile(const std::string& path) { return dest + "/" + site.Authority() + path; }
    std::string Report(const char* name) { return ReadFile(dest + "/" + name); }
    // The request log records each request as "authority target".
    std::string Get(const CTestSite& server, const std::string& target) { return server.Authority() + " " + target; }
};

std::string Ref(const std::string& local, const std::string& address)
{
    // The rewritten attribute text: quoted local name, OLDREF with the address, then a blank.
    return "\"" + local + "\" OLDREF=\"" + address + "\" ";
}

struct SiteTest : CrawlTest {
    std::string H, O;  // the two servers' addresses

    SiteTest()
    {
        H = site.Url("");
        O = other.Url("");
        // The start page links to pictures, a page, a subfolder page, a path outside /d, the other
        // server and two mailto addresses.
        site.Add("/d/", "<html><body background=\"bg.jpg\">\n"
                        "<a href=\"page2.htm\">2</a>\n"
                        "<img src=\"pic.gif\">\n"
                        "<a href=\"/other/x.htm\">out</a>\n"
                        "<img src=\"" + O + "/p/o.gif\">\n"
                        "<img src=\"" + O + "/p/o2.GIF\">\n"
                        "<a href=\"sub/page3.htm\">3</a>\n"
                        "<a href=\"mailto:me@x.org\">me</a><A HREF=\"MAILTO:you@x.org\">you</A>\n"
                        "</body></html>");
        site.Add("/d/bg.jpg", "JPEG");
        site.Add("/d/pic.gif", std::string("GIF\0\x01", 5));
        site.Add("/d/page2.htm", "<p>Linux <img src=p2.gif width=2> <a href=\"sub/page3.htm\">3</a></p>");
        site.Add("/d/p2.gif", "GIF2");
        site.Add("/d/sub/page3.htm", "<a href=\"../page2.htm\">back</a>");
        site.Add("/other/x.htm", "outside");
        other.Add("/p/o.gif", "OTHERGIF");
        // Not fetched: the type list holds only lower-case "gif", and this extension is
        // upper-case.
        other.Add("/p/o2.GIF", "NOT FETCHED");
    }
};

TEST_F(SiteTest, CapturesTheSiteDepthFirst)
{
    int nRow = Crawl(H + "/d/");
    // Seven rows, one per file fetched.
    EXPECT_EQ(nRow, 7);
    // page3 comes within page2's subtree; the start page's own link to it then finds
    // it on disk.
    EXPECT_EQ(RequestLog(), (std::vector<std::string>{
                                Get(site, "/d/"), Get(site, "/d/bg.jpg"), Get(site, "/d/pic.gif"),
                                Get(site, "/d/page2.htm"), Get(site, "/d/p2.gif"), Get(site, "/d/sub/page3.htm"),
                                Get(other, "/p/o.gif")}));

    // Links outside /d and to the other server point to _Erreur.htm, yet o.gif is still fetched
    // and saved below the site folder.
    EXPECT_EQ(ReadFile(SiteFile("/d/Index.htm")),
              "<html><body background=" + Ref("bg.jpg", H + "/d/bg.jpg") + ">\n"
              "<a href=" + Ref("page2.htm", H + "/d/page2.htm") + ">2</a>\n"
              "<img src=" + Ref("pic.gif", H + "/d/pic.gif") + ">\n"
              "<a href=" + Ref("_Erreur.htm", H + "/other/x.htm") + ">out</a>\n"
              "<img src=" + Ref("_Erreur.htm", O + "/p/o.gif") + ">\n"
              "<img src=" + Ref("_Erreur.htm", O + "/p/o2.GIF") + ">\n"
              "<a href=" + Ref("sub/page3.htm", H + "/d/sub/page3.htm") + ">3</a>\n"
              "<a href=" + Ref("mailto:me@x.org", H + "/d/mailto:me@x.org") + ">me</a>"
              "<A HREF=" + Ref("MAILTO:you@x.org", H + "/d/MAILTO:you@x.org") + ">you</A>\n"
              "</body></html>");
    EXPECT_EQ(ReadFile(SiteFile("/d/pic.gif")), std::string("GIF\0\x01", 5));
    EXPECT_EQ(ReadFile(SiteFile("/d/page2.htm")),
              "<p>Linux <img src=" + Ref("p2.gif", H + "/d/p2.gif") + "width=2 > <a href=" +
                  Ref("sub/page3.htm", H + "/d/sub/page3.htm") + ">3</a></p>");
    EXPECT_EQ(ReadFile(SiteFile("/d/sub/page3.htm")),
              "<a href=" + Ref("../page2.htm", H + "/d/sub/../page2.htm") + ">back</a>");
    EXPECT_EQ(ReadFile(SiteFile("/d/p/o.gif")), "OTHERGIF");
    EXPECT_EQ(ReadFile(SiteFile("/d/_Erreur.htm")), "<html>not captured</html>");
    EXPECT_FALSE(fs::exists(SiteFile("/d/p/o2.GIF")));

    const std::string index = ReadFile(SiteFile("/d/Index.htm"));
    // Row cells: server, name, status, size, save status, path.
    EXPECT_EQ(view.Row(1), "127.0.0.1 | Index.htm | ok | " + std::to_string(index.size()) + " | ok | " +
                               SiteFile("/d/Index.htm"));
    EXPECT_EQ(view.Row(3), "127.0.0.1 | pic.gif | ok | 5 | ok | " + SiteFile("/d/pic.gif"));
    EXPECT_EQ(view.Row(7), "127.0.0.2 | o.gif | ok | 8 | ok | " + SiteFile("/d/p/o.gif"));
    EXPECT_EQ(state->Count(Counter::Files), 7);
    EXPECT_EQ(state->g_nSavedFiles, 7);
    // The level is back at 0 once the crawl returns.
    EXPECT_EQ(state->g_nLevel, 0);

    EXPECT_EQ(Report("_StatUrl.htm"), "<BR><P ALIGN=\"left\"><IMG SRC=\"bullet.gif\" ALIGN=\"TEXTBOTTOM\" WIDTH=\"15\" "
                                      "HEIGHT=\"19\"><A HREF=\"" + site.Authority() + "/d/Index.htm\">        " + H +
                                          "/d</A>\r\n");
    const std::string a = site.Authority();
    EXPECT_EQ(Report("__gif.htm"), "<BR><A HREF=\"" + a + "/d/pic.gif\">" + H + "/d/pic.gif</A>\r\n"
                                   "<BR><A HREF=\"" + a + "/d/p2.gif\">" + H + "/d/p2.gif</A>\r\n"
                                   "<BR><A HREF=\"" + other.Authority() + "/p/o.gif\">" + O + "/p/o.gif</A>\r\n");
    EXPECT_EQ(Report("__htm.htm"), "<BR><A HREF=\"" + a + "/d/Index.htm\">" + H + "/d/</A>\r\n"
                                   "<BR><A HREF=\"" + a + "/d/page2.htm\">" + H + "/d/page2.htm</A>\r\n"
                                   "<BR><A HREF=\"" + a + "/d/sub/page3.htm\">" + H + "/d/sub/page3.htm</A>\r\n");
    // _StatHtml is as long as the three per-type reports together.
    EXPECT_EQ(Report("_StatHtml.htm").size(), Report("__gif.htm").size() + Report("__htm.htm").size() +
                                                   Report("__jpg.htm").size());
    EXPECT_EQ(Report("_StatEmail.txt"), "");
}

TEST_F(SiteTest, CollectsEmailAddressesWhenAsked)
{
    settings.nCollectEmail = 1;
    Crawl(H + "/d/");
    // Both mailto addresses are collected whatever the prefix's case, without the prefix.
    EXPECT_EQ(Report("_StatEmail.txt"), "me@x.org\r\nyou@x.org\r\n");
}

TEST_F(SiteTest, LevelFileAndTimeLimits)
{
    settings.nMaxLevels = 1;
    Crawl(H + "/d/");
    // At one level only the start page and its pictures are fetched; page2 and the other server's
    // picture are not.
    EXPECT_EQ(RequestLog(), (std::vector<std::string>{Get(site, "/d/"), Get(site, "/d/bg.jpg"),
                                                      Get(site, "/d/pic.gif")}));

    fs::remove_all(dest + "/" + site.Authority());
    ClearRequestLog();
    settings.nMaxLevels = 3;
    settings.nMaxFiles = 1;
    Crawl(H + "/d/");
    // A file limit of one stops after the start page.
    EXPECT_EQ(RequestLog(), std::vector<std::string>{Get(site, "/d/")});

    ClearRequestLog();
    view.cells.clear();
    settings.nMaxFiles = 100;
    // Ten minutes used up, with nMaxMinutes at 10, stops the crawl before any request, as does a
    // level limit of zero.
    settings.timeStart = std::time(nullptr) - 600;  // ten minutes gone
    Crawl(H + "/d/");
    settings.timeStart = std::time(nullptr);
    settings.nMaxLevels = 0;
    Crawl(H + "/d/");
    EXPECT_TRUE(RequestLog().empty());
    EXPECT_TRUE(view.cells.empty());
}

TEST_F(SiteTest, ASecondCaptureFetchesOnlyWhatIsMissing)
{
    Crawl(H + "/d/");
    fs::remove(SiteFile("/d/pic.gif"));
    ClearRequestLog();
    view.cells.clear();
    // The start page is fetched again but kept as on disk, cell 4 "<-- Ok"; only the deleted
    // picture is fetched, and no other file.
    int nRow = Crawl(H + "/d/");
    EXPECT_EQ(nRow, 2);
    EXPECT_EQ(RequestLog(), (std::vector<std::string>{Get(site, "/d/"), Get(site, "/d/pic.gif")}));
    EXPECT_EQ(view.Cell(1, 4), "<-- Ok");
    EXPECT_EQ(view.Cell(2, 4), "ok");
    // Files counts only the new save.
    EXPECT_EQ(state->Count(Counter::Files), 1);
}

TEST_F(SiteTest, TypeAndTokenFilters)
{
    // bg.jpg is not fetched since jpg is left out.
    settings.types = {"gif"};
    Crawl(H + "/d/");
    // Pages are fetched and followed but not saved, so each link to one fetches it
    // again, within the level limit.
    EXPECT_EQ(RequestLog(), (std::vector<std::string>{
                                Get(site, "/d/"), Get(site, "/d/pic.gif"), Get(site, "/d/page2.htm"),
                                Get(site, "/d/p2.gif"), Get(site, "/d/sub/page3.htm"), Get(other, "/p/o.gif"),
                                Get(site, "/d/sub/page3.htm"), Get(site, "/d/page2.htm")}));
    EXPECT_FALSE(fs::exists(SiteFile("/d/Index.htm")));
    EXPECT_FALSE(fs::exists(SiteFile("/d/page2.htm")));
    EXPECT_TRUE(fs::exists(SiteFile("/d/p2.gif")));
    EXPECT_FALSE(fs::exists(SiteFile("/d/bg.jpg")));

    fs::remove_all(dest + "/" + site.Authority());
    settings.types = {"htm", "gif", "jpg"};
    // Only pages whose text holds a listed token are saved, whatever the case of "Linux" on page2;
    // pictures are saved anyway.
    settings.strTokens = "\r\nlinux\r\n";
    Crawl(H + "/d/");
    EXPECT_FALSE(fs::exists(SiteFile("/d/Index.htm")));
    EXPECT_TRUE(fs::exists(SiteFile("/d/page2.htm")));
    EXPECT_FALSE(fs::exists(SiteFile("/d/sub/page3.htm")));
    EXPECT_TRUE(fs::exists(SiteFile("/d/pic.gif")));
}

TEST_F(SiteTest, AStopFetchesNothingMore)
{
    // With the flag cleared, nothing is fetched and the view stays empty.
    g_bCapturing = 0;
    Crawl(H + "/d/");
    EXPECT_TRUE(RequestLog().empty());
    EXPECT_TRUE(view.cells.empty());
}

TEST_F(CrawlTest, UnresolvedAnswersAndOddSizes)
{
    settings.lMaxFileSize = 1000;  // read limit 21000
    site.Add("/d/", "<img src=\"gone.gif\"><img src=\"big404.gif\"><img src=\"empty.gif\">"
                    "<img src=\"big.gif\"><img src=\"fits.gif\"><img src=\"q&amp;<b.gif\">");
    site.Add("/d/big404.gif", CAnswer{404, std::string(200000, 'x'), {}});
    site.Add("/d/empty.gif", "");
    site.Add("/d/big.gif", std::string(30000, 'b'));
    site.Add("/d/fits.gif", std::string(21000, 'f'));
    Crawl(site.Url("/d/"));

    EXPECT_EQ(view.Row(2), "127.0.0.1 | gone.gif | URL not found |  |  | ");
    // The 404 with a body over the limit reports its announced size instead of "URL not found".
    EXPECT_EQ(view.Row(3), "127.0.0.1 | big404.gif | size > parameter  | 200000 |  | ");
    EXPECT_EQ(view.Row(4), "127.0.0.1 | empty.gif | ok | 0 | ok | " + SiteFile("/d/empty.gif"));
    EXPECT_EQ(ReadFile(SiteFile("/d/empty.gif")), "");
    // A body past the read limit is not kept as a cut copy.
    EXPECT_EQ(view.Row(5), "127.0.0.1 | big.gif | size > parameter  | 21000 |  | ");
    EXPECT_FALSE(fs::exists(SiteFile("/d/big.gif")));
    // Exactly the read limit is still saved.
    EXPECT_EQ(ReadFile(SiteFile("/d/fits.gif")), std::string(21000, 'f'));
    EXPECT_EQ(view.Row(7), "127.0.0.1 | q&amp;<b.gif | URL not found |  |  | ");

    // Unresolved counts gone.gif, big404.gif and the odd name; big.gif does not count.
    EXPECT_EQ(state->Count(Counter::Unresolved), 3);
    EXPECT_EQ(state->Count(Counter::Files), 3);
    const std::string u = site.Url("/d/");
    EXPECT_EQ(Report("_StatLN.htm"), "<BR>" + u + "gone.gif\r\n<BR>" + u + "big404.gif\r\n<BR>" + u +
                                         "q&amp;amp;&lt;b.gif\r\n");
    EXPECT_EQ(Report("__gif.htm").find("big.gif"), std::string::npos);
}

TEST_F(CrawlTest, ProgressClimbsByTenPerBlock)
{
    site.Add("/d/", "<img src=a.gif><img src=b.gif>");
    // With 1023-byte blocks, 2500 bytes is three blocks and 10230 is exactly ten.
    site.Add("/d/a.gif", std::string(2500, 'a'));  // blocks of 1023, 1023 and 454 bytes
    site.Add("/d/b.gif", std::string(1023 * 10, 'b'));
    Crawl(site.Url("/d/"));
    EXPECT_EQ(view.progress, (std::vector<float>{10, 20, 20, 100,                    // the page
                                                 10, 20, 20, 30, 30, 40, 40, 100,  // a.gif
                                                 10, 20, 20, 30, 30, 40, 40, 50, 50, 60, 60, 70, 70, 80, 80, 90,
                                                 90, 100, 10, 20, 20, 100}));
    EXPECT_EQ(view.Cell(2, 3), "2500");
    EXPECT_EQ(view.Cell(3, 3), "10230");
}

TEST_F(CrawlTest, AStartPageThatIsMissing)
{
    Crawl(site.Url("/d/index.htm"));
    // The missing start page is reported and listed, and _StatUrl is still written.
    EXPECT_EQ(view.Row(1), "127.0.0.1 | index.htm | URL not found |  |  | ");
    EXPECT_EQ(Report("_StatLN.htm"), "<BR>" + site.Url("/d/index.htm") + "\r\n");
    EXPECT_NE(Report("_StatUrl.htm"), "");
    EXPECT_EQ(state->Count(Counter::Unresolved), 1);
}

TEST_F(CrawlTest, FailuresOfTheClientAndOfTheParserEndOnlyTheirStep)
{
    site.Add("/d/", "<img src=\"http://127.0.0.1:1/x.gif\"><img src=\"a\tb.gif\"><a href=\"n.htm\">");
    site.Add("/d/n.htm", "next");
    Crawl(site.Url("/d/"));
    // The picture with a tab is a file of this level; the other server's picture
    // counts as a page link (its local name is the error page).
    EXPECT_EQ(view.Row(2), " | " + site.Url("/d/a\tb.gif") + " Mauvais URL | Erreur URL |  |  | ");
    EXPECT_EQ(view.Row(3), "127.0.0.1 | x.gif | Connection |  |  | ");
    EXPECT_EQ(view.Row(4), "127.0.0.1 | n.htm | ok | 4 | ok | " + SiteFile("/d/n.htm"));
    // Connection and parse failures end only their own link, and neither counts as unresolved.
    EXPECT_EQ(state->Count(Counter::Unresolved), 0);
}

TEST_F(CrawlTest, RedirectsGiveTheFinalAnswer)
{
    site.Add("/d/", "<a href=\"old.htm\">");
    site.Add("/d/old.htm", CAnswer{301, "", {{"Location", "/d/new.htm"}}});
    site.Add("/d/new.htm", "new page");
    Crawl(site.Url("/d/"));
    // The redirected page is saved under the name it was linked by, with the final body.
    EXPECT_EQ(ReadFile(SiteFile("/d/old.htm")), "new page");
    EXPECT_EQ(RequestLog(), (std::vector<std::string>{Get(site, "/d/"), Get(site, "/d/old.htm"),
                                                      Get(site, "/d/new.htm")}));
}

TEST_F(CrawlTest, DynamicLinksAreStoredUnderTheirGeneratedNames)
{
    // The first line is another address; the second gives the form's address with its query.
    forms = "http://nowhere/\r\n" + site.Url("/d/form.cgi?name=Trawlex") + "\r\n";
    site.Add("/d/", "<a href=\"list.cgi?page=2\">2</a><form action=\"form.cgi\"><a href=\"list.cgi?page=2\">");
    site.Add("/d/list.cgi?page=2", "list two");
    site.Add("/d/form.cgi?name=Trawlex", "form answer");
    Crawl(site.Url("/d/"));
    // The form's OLDREF keeps the action without the query, and its name lacks the underscore; the
    // repeated list link reuses _cgi1.htm.
    EXPECT_EQ(ReadFile(SiteFile("/d/Index.htm")),
              "<a href=" + Ref("_cgi1.htm", site.Url("/d/list.cgi?page=2")) + ">2</a><form action=" +
                  Ref("cgi2.htm", site.Url("/d/form.cgi")) + "><a href=" +
                  Ref("_cgi1.htm", site.Url("/d/list.cgi?page=2")) + ">");
    EXPECT_EQ(ReadFile(SiteFile("/d/_cgi1.htm")), "list two");
    EXPECT_EQ(ReadFile(SiteFile("/d/cgi2.htm")), "form answer");
    // The repeated link is fetched once, and the form is fetched with the query from the list.
    EXPECT_EQ(RequestLog(), (std::vector<std::string>{Get(site, "/d/"), Get(site, "/d/list.cgi?page=2"),
                                                      Get(site, "/d/form.cgi?name=Trawlex")}));
}

TEST_F(CrawlTest, AHostilePageWritesNothingOutsideTheDestination)
{
    other.Add("/x.gif", "EVIL");
    site.Add("/escape.gif", "EVIL");
    site.Add("/evil.gif", "EVIL");
    site.Add("/d/", "<img src=\"../../../../escape.gif\">"
                    "<img src=\"" + other.Url("/../../../../../x.gif") + "\">"
                    "<a href=\"/d/../../../../escape2.htm\">"
                    "<img src=\"sub/../../../../evil.gif\">");
    Crawl(site.Url("/d/"));
    std::vector<std::string> outside;
    for (const auto& entry : fs::recursive_directory_iterator(temp.Path()))
        if (entry.path().string().rfind(dest, 0) != 0 && entry.path().string().rfind(app, 0) != 0)
            outside.push_back(entry.path().string());
    // Nothing is written outside dest and app.
    EXPECT_TRUE(outside.empty()) << outside.front();
    for (int nRow = 2; nRow <= 4; ++nRow)
        EXPECT_EQ(view.Cell(nRow, 4), "outside destination") << view.Row(nRow);
    // Three rows report "outside destination", and only the start page is saved.
    EXPECT_EQ(state->Count(Counter::Files), 1);
}

TEST(CrawlHttps, AnHttpsSiteKeepsItsScheme)
{
    KeepRequestsLocal();
    CTempFolder certFolder{"trawlex-crawler-"};
    CTestCertificates certificates(certFolder.Path());
    setenv("SSL_CERT_FILE", certificates.strCaFile.c_str(), 1);
    unsetenv("CURL_CA_BUNDLE");

    CTempFolder temp{"trawlex-crawler-"};
    CTestSite site("127.0.0.1", certificates.strCertFile, certificates.strKeyFile);
    const std::string s = site.Url("");
    site.Add("/d/", "<a href=\"a.htm\"><a href=\"/d/b.htm\"><a href=\"http://" + site.Authority() + "/d/c.htm\">");
    site.Add("/d/a.htm", "A");
    site.Add("/d/b.htm", "B");
    CRecordingView view;
    CCrawlState state(view, temp.Path(), temp.Path(), "");
    CCrawlSettings settings;
    settings.lMaxFileSize = 100000;
    settings.types = {"htm"};
    settings.nMaxLevels = 2;
    settings.nMaxFiles = 10;
    settings.nMaxMinutes = 10;
    settings.timeStart = std::time(nullptr);
    settings.strDest = temp.Path();
    g_bCapturing = 1;
    std::string address = s + "/d/", localName;
    int nRow = 0;
    CSiteCrawler(state, settings, address, localName, 0, nRow);

    const std::string folder = temp.Path().string() + "/" + site.Authority() + "/d";
    // The site folder URL keeps the https scheme, so relative and rooted links are fetched over
    // TLS.
    EXPECT_EQ(state.g_strSiteFolderUrl, s + "/d");
    EXPECT_EQ(ReadFile(folder + "/Index.htm"), "<a href=" + Ref("a.htm", s + "/d/a.htm") + "><a href=" +
                                                    Ref("b.htm", s + "/d/b.htm") + "><a href=" +
                                                    Ref("c.htm", "http://" + site.Authority() + "/d/c.htm") + ">");
    EXPECT_EQ(ReadFile(folder + "/a.htm"), "A");
    EXPECT_EQ(ReadFile(folder + "/b.htm"), "B");
    // The plain-HTTP link counts as the same site; this server speaks only TLS.
    EXPECT_EQ(view.Row(4), "127.0.0.1 | c.htm | Connection |  |  | ");
}

}  // namespace
