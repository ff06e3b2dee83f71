// Properties of whole captures over sites made at random: what is saved is exactly what
// is reachable within the limits, every link of the copy works off-line, each address is
// asked once, and the copy does not depend on how many transfers run at once.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <queue>
#include <random>
#include <regex>
#include <thread>

#include "Address.h"
#include "CrawlFixture.h"

namespace fs = std::filesystem;

namespace {

// A site made at random: pages in nested folders (some are folders' index pages, some
// answer only with a query), each with links to other pages written in every form a
// link takes, a picture of its own site or of the other server, and now and then a link
// to a page that is not there. The test knows the graph, so it knows what a capture
// within a level limit must hold.
class CGeneratedSite {
public:
    CGeneratedSite(int nPages, unsigned nSeed) : m_random(nSeed)
    {
        for (int i = 0; i < nPages; ++i)
            m_paths.push_back(PathOf(i));
        for (int i = 0; i < nPages; ++i) {
            std::vector<int> targets;
            for (int n = Pick(2, 5); n > 0; --n)
                targets.push_back(Pick(0, nPages - 1));
            m_links.push_back(targets);
            m_pictures.push_back(Pick(0, 2) == 0 ? "O/pics/o" + std::to_string(Pick(0, 9)) + ".gif"
                                                 : "/g/img/i" + std::to_string(Pick(0, 9)) + ".gif");
        }
    }

    // Puts the pages on the servers; {H} and {O} stay for the fixture to fill in.
    void Serve(CrawlFixture& fixture)
    {
        for (size_t i = 0; i < m_paths.size(); ++i) {
            std::string body = "<html><body><h1>Page " + std::to_string(i) + "</h1>\n";
            for (int target : m_links[i])
                body += "<a href=\"" + LinkFrom(i, static_cast<size_t>(target)) + "\">" + std::to_string(target) + "</a>\n";
            body += "<img src=\"" + (m_pictures[i][0] == 'O' ? "{O}" + m_pictures[i].substr(1) : m_pictures[i]) + "\">\n";
            if (i % 11 == 5)
                body += "<a href=\"/g/missing" + std::to_string(i % 3) + ".htm\">gone</a>\n";
            body += "</body></html>\n";
            fixture.site.Add(m_paths[i], fixture.Fill(body));
        }
        for (int k = 0; k < 10; ++k) {
            fixture.site.Add("/g/img/i" + std::to_string(k) + ".gif", "GIF89a-i" + std::to_string(k));
            fixture.other.Add("/pics/o" + std::to_string(k) + ".gif", "GIF89a-o" + std::to_string(k));
        }
    }

    // The addresses a capture of nLevels levels from page 0 must save.
    std::set<std::string> Reachable(const CrawlFixture& fixture, int nLevels) const
    {
        std::set<std::string> saved;
        std::vector<int> level(m_paths.size(), -1);
        std::queue<size_t> pages;
        level[0] = 0;
        pages.push(0);
        while (!pages.empty()) {
            const size_t i = pages.front();
            pages.pop();
            saved.insert(fixture.Fill("{H}") + m_paths[i]);
            const std::string& picture = m_pictures[i];
            saved.insert(picture[0] == 'O' ? fixture.Fill("{O}") + picture.substr(1) : fixture.Fill("{H}") + picture);
            for (int target : m_links[i]) {
                if (level[static_cast<size_t>(target)] >= 0 || level[i] + 1 >= nLevels)
                    continue;
                level[static_cast<size_t>(target)] = level[i] + 1;
                pages.push(static_cast<size_t>(target));
            }
        }
        return saved;
    }

    const std::string& Path(size_t i) const { return m_paths[i]; }

private:
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    std::string PathOf(int i)
    {
        if (i == 0)
            return "/g/";
        const std::string folder = "/g/f" + std::to_string(i % 5) + (i % 3 ? "/s" + std::to_string(i % 4) : "") + "/";
        if (i % 13 == 0)
            return "/g/q.cgi?n=" + std::to_string(i);
        if (i % 17 == 0)
            return folder + "d" + std::to_string(i) + "/";
        return folder + "p" + std::to_string(i) + ".htm";
    }

    // The link from page `from` to page `to`, in one of the forms pages use.
    std::string LinkFrom(size_t from, size_t to)
    {
        const std::string& target = m_paths[to];
        switch (Pick(0, 5)) {
        case 0:
            return target;  // from the root
        case 1:
            return "{H}" + target;  // absolute
        case 2:
            return "{H}/g/../g/./" + target.substr(3);  // with dot segments
        case 3:
            return Relative(m_paths[from], target) + "#part";
        case 4: {
            std::string escaped = Relative(m_paths[from], target);  // with character references
            for (size_t at = escaped.find('/'); at != std::string::npos; at = escaped.find('/', at + 5))
                escaped.replace(at, 1, "&#47;");
            return escaped;
        }
        default:
            return "x/../" + Relative(m_paths[from], target);
        }
    }

    static std::string Relative(const std::string& from, const std::string& to)
    {
        std::string folder = from.substr(0, from.rfind('/') + 1);
        std::string up;
        while (!to.starts_with(folder)) {
            folder.erase(folder.rfind('/', folder.size() - 2) + 1);
            up += "../";
        }
        const std::string rest = to.substr(folder.size());
        return up + (rest.empty() ? "./" : rest);
    }

    std::mt19937 m_random;
    std::vector<std::string> m_paths;
    std::vector<std::vector<int>> m_links;
    std::vector<std::string> m_pictures;
};

// The addresses of the files listed as saved.
std::set<std::string> ListedAddresses(const std::vector<std::string>& listed)
{
    std::set<std::string> addresses;
    for (const std::string& file : listed)
        addresses.insert(file.substr(file.find(' ') + 1));
    return addresses;
}

struct GeneratedSiteTest : CrawlFixture, ::testing::WithParamInterface<int> {};

TEST_P(GeneratedSiteTest, SavesWhatIsReachableAndEveryLinkWorks)
{
    const int nLevels = GetParam();
    CGeneratedSite generated(150, 7);
    generated.Serve(*this);
    settings.nMaxLevels = nLevels;
    Crawl(site.Url("/g/"));

    EXPECT_EQ(ListedAddresses(Listed()), generated.Reachable(*this, nLevels));
    EXPECT_EQ(DanglingLinks(), std::vector<std::string>{});
    EXPECT_EQ(RepeatedRequests(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Levels, GeneratedSiteTest, ::testing::Values(1, 2, 3, 5, 30));

// Rows as a set of lines, the destination left out of the paths.
std::set<std::string> RowSet(const CRecordingView& view, const std::string& dest)
{
    std::set<std::string> rows;
    for (int nRow = 1; nRow < 200; ++nRow) {
        std::string row = view.Row(nRow);
        if (row.find(dest) != std::string::npos)
            row.replace(row.find(dest), dest.size(), "DEST");
        if (row != " |  |  |  |  | ")
            rows.insert(row);
    }
    return rows;
}

// Every file below a folder with its content, the capture state left out.
std::map<std::string, std::string> Tree(const fs::path& root)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && fs::relative(entry.path(), root).begin()->string() != ".trawlex")
            files[fs::relative(entry.path(), root).string()] = ReadFile(entry.path());
    return files;
}

// A site of every sort of answer: programmed forms, redirects, 404s and pages in
// nested folders.
void ServeVariedSite(CrawlFixture& fixture)
{
    CGeneratedSite generated(60, 11);
    generated.Serve(fixture);
    fixture.settings.strForms = fixture.Fill("{H}/g/form.cgi?who=me\r\n");
    fixture.site.Add("/g/", fixture.Fill("<form action=\"form.cgi\"></form><a href=\"moved.htm\">m</a>"
                                         "<a href=\"gone.htm\">g</a><a href=\"f1/\">1</a><a href=\"f2/s1/p2.htm\">2</a>"
                                         "<img src=\"img/i3.gif\">"));
    fixture.site.Add("/g/form.cgi?who=me", "<a href=\"f3/\">3</a>");
    fixture.site.Add("/g/moved.htm", CAnswer{301, "", {{"Location", "/g/f4/"}}});
    for (int k = 1; k <= 4; ++k)
        fixture.site.Add("/g/f" + std::to_string(k) + "/", "<a href=\"../" +
                                                               generated.Path(static_cast<size_t>(k) * 7).substr(3) +
                                                               "\">x</a><a href=\"../gone.htm\">g</a>");
    fixture.settings.nMaxLevels = 4;
}

TEST_F(CrawlFixture, TheCopyDoesNotDependOnHowManyTransfersRunAtOnce)
{
    ServeVariedSite(*this);

    std::map<std::string, std::string> trees[2];
    std::set<std::string> rows[2];
    const int connections[2] = {1, 8};
    for (int run = 0; run < 2; ++run) {
        fs::remove_all(dest);
        CrawlFixture::Prepare();
        view = CRecordingView();
        settings.fetch.nConnections = connections[run];
        Crawl(site.Url("/g/"));
        trees[run] = Tree(dest);
        rows[run] = RowSet(view, dest);
        EXPECT_EQ(DanglingLinks(), std::vector<std::string>{});
    }
    EXPECT_GT(trees[0].size(), 20u);
    EXPECT_EQ(trees[0], trees[1]);
    EXPECT_EQ(rows[0], rows[1]);
}

// A capture stopped after any number of files, then continued, gives the copy of one
// that was never stopped, and asks for nothing the first run recorded.
TEST_F(CrawlFixture, AStoppedCaptureContinuedIsTheSameCopy)
{
    ServeVariedSite(*this);
    Crawl(site.Url("/g/"));
    const std::map<std::string, std::string> whole = Tree(dest);
    ASSERT_GT(whole.size(), 20u);
    auto counts = [this] {
        return std::vector<int64_t>{state->Count(Counter::Files), state->Count(Counter::Unresolved),
                                    state->Count(Counter::Volume), state->nNotSaved};
    };
    const std::vector<int64_t> wholeCounts = counts();

    for (int nConnections : {1, 8}) {
        int nCutShort = 0;  // the stops that came before the last file: on a busy machine a late one may not
        for (int nStopAfter : {1, 3, 9, 18}) {
            SCOPED_TRACE(std::to_string(nConnections) + " connections, stopped after " + std::to_string(nStopAfter));
            fs::remove_all(dest);
            Prepare();
            settings.fetch.nConnections = nConnections;
            settings.mode = CaptureMode::New;
            StopAfterRows(nStopAfter);
            Crawl(site.Url("/g/"));
            std::set<std::string> recorded;
            store->ForEachRecorded([&](const CStoredTask& task) {
                if (task.nStatus == 0)
                    return;  // no answer came (a busy machine's time-out): asked again, as it should be
                const CAddress address = *CAddress::Parse(task.strAddress);
                recorded.insert(std::string(address.Authority()) + " " + std::string(address.PathAndQuery()));
            });
            if (Tree(dest).size() < whole.size())
                ++nCutShort;

            ClearRequestLog();
            stop = std::stop_source();
            view = CRecordingView();
            settings.mode = CaptureMode::Continue;
            Crawl(site.Url("/g/"));
            EXPECT_EQ(Tree(dest), whole);
            EXPECT_EQ(counts(), wholeCounts);
            for (const std::string& request : RequestLog())
                EXPECT_FALSE(recorded.contains(request)) << request << " asked again";
            EXPECT_EQ(RepeatedRequests(), std::vector<std::string>{});
            EXPECT_EQ(DanglingLinks(), std::vector<std::string>{});
        }
        EXPECT_GE(nCutShort, 2) << nConnections << " connections";
    }
}

TEST_F(CrawlFixture, AStopEndsTransfersInFlightAtOnce)
{
    std::string page;
    for (int i = 0; i < 6; ++i) {
        page += "<img src=\"slow" + std::to_string(i) + ".gif\">";
        site.Add("/d/slow" + std::to_string(i) + ".gif", CAnswer{200, std::string(100, 's'), {}, std::string::npos, 500});
    }
    site.Add("/d/", page);
    std::thread crawl([this] { Crawl(site.Url("/d/")); });
    while (RequestLog().size() < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // bodies are on their way
    const auto asked = std::chrono::steady_clock::now();
    stop.request_stop();
    crawl.join();
    // The bodies would take 50 s; the bound leaves room for the end of the site's work
    // (a sync of the disk among it) on a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
    EXPECT_EQ(SavedFiles(), std::set<std::string>{Fill("{HA}/d/Index.htm")});
    EXPECT_EQ(DanglingLinks(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(dest + "/.trawlex-partial") && !fs::is_empty(dest + "/.trawlex-partial"));
}

// The time limit acts inside a transfer too: a server that sends two bytes a second
// does not keep a capture past its minutes.
TEST_F(CrawlFixture, TheTimeLimitCutsATransferInFlight)
{
    site.Add("/d/", "<img src=\"slow.gif\">");
    site.Add("/d/slow.gif", CAnswer{200, std::string(1000, 's'), {}, std::string::npos, 500});
    settings.nMaxMinutes = 1;
    settings.timeStart = std::time(nullptr) - 58;  // two seconds left
    const auto start = std::chrono::steady_clock::now();
    Crawl(site.Url("/d/"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(SavedFiles(), std::set<std::string>{Fill("{HA}/d/Index.htm")});
    EXPECT_EQ(DanglingLinks(), std::vector<std::string>{});
}

TEST_F(CrawlFixture, RobotsTxtIsObeyed)
{
    settings.fetch.bObeyRobots = true;
    site.Add("/robots.txt", CAnswer{200, "User-agent: *\nDisallow: /d/private/\nCrawl-delay: 0.5\n",
                                    {{"Content-Type", "text/plain"}}});
    std::mutex mutex;
    std::map<std::string, std::chrono::steady_clock::time_point> asked;
    auto timed = [&](const std::string& path, const std::string& body) {
        site.Add(path, [&, path, body](int) {
            std::lock_guard lock(mutex);
            asked[path] = std::chrono::steady_clock::now();
            return CAnswer{200, body, {}};
        });
    };
    timed("/d/", "<a href=\"private/p.htm\">p</a><a href=\"open.htm\">o</a>");
    timed("/d/open.htm", "open");
    site.Add("/d/private/p.htm", "private");
    other.Add("/robots.txt", CAnswer{503, "down", {}});
    site.Add("/d/pics.htm", Fill("<img src=\"{O}/x.gif\">"));
    other.Add("/x.gif", "GIF");
    Crawl(site.Url("/d/"));
    EXPECT_EQ(SavedFiles(), (std::set<std::string>{Fill("{HA}/d/Index.htm"), Fill("{HA}/d/open.htm")}));
    EXPECT_NE(Saved(Fill("{HA}/d/Index.htm")).find("href=\"_Erreur.htm#robots:" + site.Url("/d/private/p.htm")),
              std::string::npos);
    EXPECT_EQ(view.Row(2), "127.0.0.1 | p.htm | robots.txt |  |  | ");
    EXPECT_GE(asked["/d/open.htm"] - asked["/d/"], std::chrono::milliseconds(400));  // the Crawl-delay

    // A server whose robots.txt answers 5xx gives nothing for the capture.
    ClearRequestLog();
    Crawl(site.Url("/d/pics.htm"));
    const std::vector<std::string> log = RequestLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), other.Authority() + " /x.gif"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), other.Authority() + " /robots.txt"), 3);  // asked, then twice more

    // Asked not to obey, the capture takes it all.
    fs::remove_all(dest + "/" + site.Authority());
    settings.fetch.bObeyRobots = false;
    Crawl(site.Url("/d/"));
    EXPECT_TRUE(SavedFiles().contains(Fill("{HA}/d/private/p.htm")));
}

}  // namespace
