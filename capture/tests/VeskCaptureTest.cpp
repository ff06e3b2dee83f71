// vesk-capture end to end: nginx serves the fixture site on a free loopback port, the
// command captures it, and the files, the rewritten links, the report pages and the
// marker are checked on disk.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "ParamRecord.h"
#include "Report.h"
#include "TempFolder.h"
#include "WarcioReader.h"
#include "FileText.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Starts a program in `cwd` with its output in two files; returns its process id.
pid_t Spawn(const std::vector<std::string>& args, const fs::path& cwd, const fs::path& out, const fs::path& err)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string dir = cwd.string(), outPath = out.string(), errPath = err.string();
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int o = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || o < 0 || e < 0 || chdir(dir.c_str()) != 0)
            _exit(127);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// The exit status, or 128 + the signal that ended the process.
int WaitExit(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int FreeLoopbackPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

bool Accepts(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> Columns(const std::string& row)
{
    std::vector<std::string> cols;
    size_t begin = 0;
    for (size_t tab; (tab = row.find('\t', begin)) != std::string::npos; begin = tab + 1)
        cols.push_back(row.substr(begin, tab - begin));
    cols.push_back(row.substr(begin));
    return cols;
}

const std::string kHead(kReportHeader), kFoot(kReportFooter), kBar(kReportBar);
const std::string kBullet = "<IMG SRC=\"bullet.gif\" ALIGN=\"TEXTBOTTOM\" WIDTH=\"15\" HEIGHT=\"19\">";

std::string ListLink(const std::string& target, const std::string& lead, const std::string& text)
{
    return "<BR><P ALIGN=\"center\">" + kBullet + "<A HREF=\"" + target + "\">" + lead + " \"" + text + "\"</A>\r\n";
}

std::string Centred(const std::string& text)
{
    return "<BR><P ALIGN=\"center\">" + text;
}

class VeskCaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_app = m_root / "app";
        m_dest = m_root / "dest";
        fs::create_directories(m_app);
        const std::string gif = ReadFile(fs::path(FIXTURE_SITE) / "pics" / "logo.gif");
        WriteFile(m_app / "_param.txt", FormatParamRecord({100000, 1, 100, 5, 0}));
        WriteFile(m_app / "_mime.txt", FormatFileTypeRecord({"text/html", "Page", "htm", "Capture"}) +
                                           FormatFileTypeRecord({"image/gif", "Image", "gif", "Capture"}) +
                                           FormatFileTypeRecord({"image/jpeg", "Image", "jpg", "No capture"}));
        WriteFile(m_app / "bar.gif", gif);
        WriteFile(m_app / "bullet.gif", gif);
        WriteFile(m_app / "_Erreur.htm", "<html>Not captured</html>");
    }
    void TearDown() override
    {
        if (m_nginx > 0) {
            kill(m_nginx, SIGTERM);
            WaitExit(m_nginx);
        }
    }

    // Copies the fixture site with the port filled in, then starts nginx on it.
    void StartServer()
    {
        const fs::path www = m_root / "www", prefix = m_root / "nginx";
        fs::create_directories(prefix / "tmp");
        for (int attempt = 0; attempt < 5 && m_nginx <= 0; ++attempt) {
            m_port = FreeLoopbackPort();
            ASSERT_GT(m_port, 0);
            fs::remove_all(www);
            for (const auto& entry : fs::recursive_directory_iterator(FIXTURE_SITE)) {
                if (!entry.is_regular_file())
                    continue;
                std::string text = ReadFile(entry.path());
                if (entry.path().extension() == ".htm")
                    text = std::regex_replace(text, std::regex("@PORT@"), std::to_string(m_port));
                WriteFile(www / fs::relative(entry.path(), FIXTURE_SITE), text);
            }
            WriteSlowSite(www / "slow");
            const std::string p = prefix.string();
            std::string conf = (geteuid() == 0 ? "user root;\n" : "") + std::string("worker_processes 1;\n") +
                               "error_log " + p + "/error.log;\nevents { worker_connections 64; }\nhttp {\n" +
                               "  access_log " + p + "/access.log;\n  client_body_temp_path " + p + "/tmp/body;\n" +
                               "  proxy_temp_path " + p + "/tmp/proxy;\n  fastcgi_temp_path " + p + "/tmp/fcgi;\n" +
                               "  uwsgi_temp_path " + p + "/tmp/uwsgi;\n  scgi_temp_path " + p + "/tmp/scgi;\n" +
                               "  default_type application/octet-stream;\n  server {\n" +
                               "    listen 127.0.0.1:" + std::to_string(m_port) + ";\n    root " + www.string() +
                               ";\n    location /slow/ { limit_rate 4k; }\n  }\n}\n";
            WriteFile(prefix / "nginx.conf", conf);
            pid_t pid = Spawn({NginxPath(), "-e", p + "/error.log", "-c", p + "/nginx.conf", "-p", p + "/", "-g",
                               "daemon off; pid " + p + "/nginx.pid;"},
                              prefix, prefix / "stdout", prefix / "stderr");
            for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
                if (Accepts(m_port)) {
                    m_nginx = pid;
                    break;
                }
                int status;
                if (waitpid(pid, &status, WNOHANG) == pid)
                    break;  // it could not listen: try another port
                std::this_thread::sleep_for(20ms);
            }
        }
        ASSERT_GT(m_nginx, 0) << ReadFile(prefix / "error.log") << ReadFile(prefix / "stderr");
    }

    static std::string NginxPath()
    {
        for (const char* path : {"/usr/sbin/nginx", "/usr/local/sbin/nginx", "/usr/bin/nginx"})
            if (fs::exists(path))
                return path;
        return "nginx";
    }

    // A page with many pictures that nginx hands out slowly (about two seconds each).
    static void WriteSlowSite(const fs::path& dir)
    {
        std::string page = "<html><body>\n";
        for (int i = 1; i <= kSlowPictures; ++i) {
            std::string name = "p";
            name += std::to_string(i) + ".gif";
            page += "<img src=\"" + name + "\">\n";
            WriteFile(dir / name, "GIF89a" + std::string(12 * 1024, 'x'));
        }
        WriteFile(dir / "index.htm", page + "</body></html>\n");
    }
    static constexpr int kSlowPictures = 40;

    pid_t Start(std::vector<std::string> args)
    {
        args.insert(args.begin(), VESK_CAPTURE);
        return Spawn(args, m_app, m_root / "stdout", m_root / "stderr");
    }
    int Run(const std::vector<std::string>& args) { return WaitExit(Start(args)); }

    std::string Host() { return "127.0.0.1:" + std::to_string(m_port); }
    std::string Out() { return ReadFile(m_root / "stdout"); }
    std::string Err() { return ReadFile(m_root / "stderr"); }
    // A report page with its dates replaced by "DATE".
    std::string Page(const std::string& name)
    {
        return std::regex_replace(ReadFile(m_dest / name), std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)"), "DATE");
    }
    bool MarkerExists() { return fs::exists(m_app / "_reprise.txt"); }

    CTempFolder m_temp{"trawlex-e2e-"};
    const fs::path m_root = m_temp.Path();
    fs::path m_app, m_dest;
    int m_port = 0;
    pid_t m_nginx = -1;
};

TEST_F(VeskCaptureTest, CapturesTheSiteIntoFilesAndReportPages)
{
    StartServer();
    ASSERT_EQ(Run({"--dest", m_dest.string(), "--levels", "2", "--email", Host() + "/index.htm"}), 0) << Err();

    const std::string h = Host(), url = "http://" + h;
    const fs::path site = m_dest / h;
    // Saved files, links rewritten to the local copies with the address kept beside.
    EXPECT_EQ(ReadFile(site / "pics" / "logo.gif"), ReadFile(fs::path(FIXTURE_SITE) / "pics" / "logo.gif"));
    EXPECT_TRUE(fs::exists(site / "_Erreur.htm"));
    EXPECT_TRUE(fs::exists(m_dest / "bar.gif"));
    EXPECT_TRUE(fs::exists(m_dest / "bullet.gif"));
    EXPECT_FALSE(fs::exists(site / "missing.htm"));
    const std::string index = ReadFile(site / "index.htm");
    for (const std::string& link : {"src=\"pics/logo.gif\" OLDREF=\"" + url + "/pics/logo.gif\"",
                                    "href=\"sub/page.htm\" OLDREF=\"" + url + "/sub/page.htm\"",
                                    "href=\"_Erreur.htm#outside:http://127.0.0.2:" + std::to_string(m_port) +
                                        "/ext.htm\" OLDREF=\"http://127.0.0.2:" + std::to_string(m_port) + "/ext.htm\"",
                                    "href=\"_Erreur.htm#404:" + url + "/missing.htm\""})
        EXPECT_NE(index.find(link), std::string::npos) << link << "\n" << index;
    EXPECT_NE(ReadFile(site / "sub" / "page.htm").find("href=\"../index.htm\" OLDREF=\"" + url + "/index.htm\""),
              std::string::npos);

    // One row per fetch, six columns, then the end, the counters, and how many addresses
    // the copy does not hold, by reason.
    const int64_t volume = static_cast<int64_t>(fs::file_size(site / "index.htm") +
                                                fs::file_size(site / "pics" / "logo.gif") +
                                                fs::file_size(site / "sub" / "page.htm"));
    std::vector<std::string> lines = Lines(Out());
    ASSERT_EQ(lines.size(), 10u) << Out();
    const char* names[] = {"index.htm", "logo.gif", "page.htm", "missing.htm"};
    const char* statements[] = {"ok", "ok", "ok", "URL not found"};
    for (int i = 0; i < 4; ++i) {
        std::vector<std::string> cols = Columns(lines[static_cast<size_t>(i)]);
        ASSERT_EQ(cols.size(), 6u) << lines[static_cast<size_t>(i)];
        EXPECT_EQ(cols[1], names[i]);
        EXPECT_EQ(cols[2], statements[i]);
    }
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end()),
              (std::vector<std::string>{"Terminated", "Files\t3", "Unresolved links\t1",
                                        "Volume\t" + std::to_string(volume), "Not in the copy\tnot found\t1",
                                        "Not in the copy\toutside the site\t1"}));

    // The report pages, byte for byte.
    auto fileLine = [&](const std::string& path) { return "<BR><A HREF=\"" + h + path + "\">" + url + path + "</A>\r\n"; };
    const std::string siteTitle = Centred("Trawlex has captured the following WEB sites on  DATE");
    const std::string typeTitle = Centred("Trawlex has captured the following files on   DATE");
    EXPECT_EQ(Page("_StatUrl.htm"),
              kHead + siteTitle + "<BR><P ALIGN=\"left\">" + kBullet + "<A HREF=\"" + h + "/index.htm\">        " +
                  url + "</A>\r\n" + Centred("3  files saved") + Centred("1  unresolved links:") +
                  Centred(std::to_string(volume) + "  bytes on disk") + kBar +
                  Centred("Trawlex has organized by file type :") + ListLink("__htm.htm", "Links to ", "htm") +
                  ListLink("__gif.htm", "Links to ", "gif") + kFoot + kBar +
                  ListLink("_StatLN.htm", "", "Unresolved links") + kBar +
                  ListLink("_StatEmail.txt", "", "Email addresses"));
    EXPECT_EQ(Page("_StatHtml.htm"),
              kHead + fileLine("/index.htm") + fileLine("/pics/logo.gif") + fileLine("/sub/page.htm") + kFoot);
    EXPECT_EQ(Page("__htm.htm"), kHead + typeTitle + fileLine("/index.htm") + fileLine("/sub/page.htm") + kFoot);
    EXPECT_EQ(Page("__gif.htm"), kHead + typeTitle + fileLine("/pics/logo.gif") + kFoot);
    const std::string ext = "http://127.0.0.2:" + std::to_string(m_port) + "/ext.htm";
    EXPECT_EQ(Page("_StatLN.htm"),
              kHead + "<TABLE ALIGN=\"center\" BORDER=\"1\"><TR><TH>Not in the copy</TH><TH>Addresses</TH></TR>\r\n" +
                  "<TR><TD>not found</TD><TD>1</TD></TR>\r\n<TR><TD>outside the site</TD><TD>1</TD></TR>\r\n" +
                  "</TABLE>\r\n<BR><A HREF=\"" + url + "/missing.htm\">" + url +
                  "/missing.htm</A> : not found (404) ; linked from <A HREF=\"" + h + "/index.htm\">" + h +
                  "/index.htm</A>\r\n<BR><A HREF=\"" + ext + "\">" + ext +
                  "</A> : outside the site ; linked from <A HREF=\"" + h + "/index.htm\">" + h + "/index.htm</A>\r\n" +
                  kFoot);
    EXPECT_EQ(Page("_StatEmail.txt"), "someone@example.com\r\n");
    EXPECT_FALSE(fs::exists(m_dest / "__jpg.htm"));
    EXPECT_FALSE(MarkerExists());
}

// A destination that holds the user's own files and another capture in a folder of its
// own: capturing into it needs consent, and replacing the capture there removes what that
// capture wrote and nothing else.
TEST_F(VeskCaptureTest, ReplacingRemovesOnlyWhatTheCaptureWrote)
{
    StartServer();
    WriteFile(m_dest / "Documents" / "letter.txt", "mine");
    WriteFile(m_dest / "Photos" / "a.jpg", "photo");
    ASSERT_EQ(Run({"--dest", (m_dest / "pgdocs").string(), Host() + "/index.htm"}), 0) << Err();
    const std::map<std::string, std::string> other = TreeOf(m_dest / "pgdocs");

    EXPECT_EQ(Run({"--dest", m_dest.string(), Host() + "/index.htm"}), 3);
    EXPECT_NE(Err().find("holds other files"), std::string::npos) << Err();
    EXPECT_FALSE(fs::exists(m_dest / Host()));
    ASSERT_EQ(Run({"--dest", m_dest.string(), "--continue", Host() + "/index.htm"}), 0) << Err();
    ASSERT_TRUE(fs::exists(m_dest / Host() / "index.htm"));
    WriteFile(m_dest / Host() / "notes.txt", "my notes beside the copy");

    // Removed, then captured again: the copy comes back, the rest never went.
    ASSERT_EQ(Run({"--dest", m_dest.string(), "--replace", "127.0.0.1:9/"}), 4) << Err();
    EXPECT_FALSE(fs::exists(m_dest / Host() / "index.htm"));
    EXPECT_FALSE(fs::exists(m_dest / Host() / "pics"));  // left empty, so removed
    EXPECT_EQ(ReadFile(m_dest / Host() / "notes.txt"), "my notes beside the copy");
    EXPECT_EQ(ReadFile(m_dest / "Documents" / "letter.txt"), "mine");
    EXPECT_EQ(ReadFile(m_dest / "Photos" / "a.jpg"), "photo");
    EXPECT_EQ(TreeOf(m_dest / "pgdocs"), other);
}

TEST_F(VeskCaptureTest, AnExistingCaptureIsReplacedOnlyOnRequest)
{
    StartServer();
    // No arguments: the addresses of "_url.txt", the first destination of "_path.txt".
    WriteFile(m_app / "_url.txt", Host() + "/index.htm\r\n\r\n");
    WriteFile(m_app / "_path.txt", m_dest.string() + "\r\n" + (m_root / "older").string());
    ASSERT_EQ(Run({"-q"}), 0) << Err();
    EXPECT_EQ(Lines(Out()).front(), "Terminated");
    const std::string files = Page("_StatHtml.htm");
    WriteFile(m_dest / "stray.txt", "left over");

    EXPECT_EQ(Run({}), 3);
    EXPECT_NE(Err().find("Capture already exists"), std::string::npos) << Err();
    EXPECT_NE(Err().find("--replace"), std::string::npos) << Err();
    EXPECT_EQ(Out(), "");
    EXPECT_TRUE(fs::exists(m_dest / "stray.txt"));

    ASSERT_EQ(Run({"--replace"}), 0) << Err();
    // Only what the capture wrote goes; everything is fetched and saved again.
    EXPECT_EQ(ReadFile(m_dest / "stray.txt"), "left over");
    std::vector<std::string> rows = Lines(Out());
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(Columns(rows[0]).at(4), "ok");
    EXPECT_EQ(Columns(rows[1]).at(4), "ok");
    EXPECT_EQ(Page("_StatHtml.htm"), files);
    EXPECT_FALSE(fs::exists(m_root / "older"));
}

TEST_F(VeskCaptureTest, InterruptStopsTheCaptureAndClosesThePages)
{
    StartServer();
    pid_t pid = Start({"--dest", m_dest.string(), Host() + "/slow/index.htm"});
    const fs::path first = m_dest / Host() / "slow" / "p1.gif";
    for (auto until = std::chrono::steady_clock::now() + 60s; !fs::exists(first);) {
        int status;
        if (std::chrono::steady_clock::now() > until || waitpid(pid, &status, WNOHANG) == pid) {
            kill(pid, SIGKILL);
            FAIL() << "the capture did not get going\n" << Out() << Err();
        }
        std::this_thread::sleep_for(20ms);
    }
    kill(pid, SIGINT);
    EXPECT_EQ(WaitExit(pid), 130) << Err();

    EXPECT_TRUE(MarkerExists());
    for (const char* page : {"_StatHtml.htm", "_StatLN.htm", "__htm.htm", "__gif.htm"})
        EXPECT_TRUE(ReadFile(m_dest / page).ends_with(kReportFooter)) << page;
    EXPECT_TRUE(ReadFile(m_dest / "_StatUrl.htm").ends_with(ListLink("_StatLN.htm", "", "Unresolved links")));
    int saved = 0;
    for (const auto& entry : fs::directory_iterator(m_dest / Host() / "slow"))
        saved += entry.path().extension() == ".gif";
    EXPECT_LT(saved, kSlowPictures);
    std::vector<std::string> lines = Lines(Out());
    const auto terminated = std::find(lines.begin(), lines.end(), "Terminated");
    ASSERT_LT(terminated + 1, lines.end()) << Out();
    EXPECT_EQ(terminated[1], "Files\t" + std::to_string(saved + 1));
    // What the stop left out is said.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Not in the copy\tcapture stopped\t" +
                                                        std::to_string(kSlowPictures - saved)),
              lines.end())
        << Out();
}

// Waits until the capture has saved its first slow picture; false if it ended first.
bool WaitForFirstPicture(pid_t pid, const fs::path& picture)
{
    for (auto until = std::chrono::steady_clock::now() + 60s; !fs::exists(picture);) {
        int status;
        if (std::chrono::steady_clock::now() > until || waitpid(pid, &status, WNOHANG) == pid)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

TEST_F(VeskCaptureTest, TermAndHangUpStopLikeCtrlCAndAKilledCaptureLeavesNothingBehind)
{
    StartServer();
    const fs::path first = m_dest / Host() / "slow" / "p1.gif";
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        fs::remove_all(m_dest);
        pid_t pid = Start({"--dest", m_dest.string(), Host() + "/slow/index.htm"});
        ASSERT_TRUE(WaitForFirstPicture(pid, first)) << Out() << Err();
        const auto sent = std::chrono::steady_clock::now();
        kill(pid, sig);
        EXPECT_EQ(WaitExit(pid), 128 + sig) << Err();
        // Transfers in flight end at once: far less than a slow picture takes.
        EXPECT_LT(std::chrono::steady_clock::now() - sent, 2s);
        for (const char* page : {"_StatHtml.htm", "_StatLN.htm", "__htm.htm", "__gif.htm"})
            EXPECT_TRUE(ReadFile(m_dest / page).ends_with(kReportFooter)) << page;
        EXPECT_FALSE(fs::exists(m_dest / ".trawlex-partial"));
    }

    // Killed outright, the capture leaves its temporary files behind (here one stands for
    // a large file half received); the next capture into the destination takes them away.
    fs::remove_all(m_dest);
    pid_t pid = Start({"--dest", m_dest.string(), Host() + "/slow/index.htm"});
    ASSERT_TRUE(WaitForFirstPicture(pid, first)) << Out() << Err();
    kill(pid, SIGKILL);
    WaitExit(pid);
    ASSERT_TRUE(fs::is_directory(m_dest / ".trawlex-partial"));
    WriteFile(m_dest / ".trawlex-partial" / "12345-6", "half a file");
    EXPECT_EQ(Run({"--dest", m_dest.string(), "--continue", "127.0.0.1:9/"}), 4);
    EXPECT_FALSE(fs::exists(m_dest / ".trawlex-partial"));
    EXPECT_TRUE(fs::exists(first));  // what the killed capture saved stays
}

// Links planted in the destination where the capture writes (a site's folder, a saved
// file, the start page, the partial-files folder, a report page, a report picture, the
// error page): nothing is written through them. A first capture refuses a folder that
// holds them (they are not a capture's), one told to go on anyway writes around them.
// The folder outside stays as it was, byte for byte; each link stays (the partial-files
// folder goes, as a link); the row or the message says why.
TEST_F(VeskCaptureTest, PlantedLinksAreNotWrittenThrough)
{
    StartServer();
    const std::string h = Host(), inTheWay = "symbolic link in the way";
    struct Case {
        std::string link;    // in the destination
        std::string target;  // in the outside folder
        std::string row;     // the local name of the row that says so
        std::string report;  // the report file the message names
        int nFirst, nAgain;  // exit statuses: the capture, then --continue
    } cases[] = {
        {h + "/sub", "dir", "page.htm", "", 3, 0},
        {h + "/pics/logo.gif", "file.txt", "logo.gif", "", 3, 0},
        {h + "/index.htm", "file.txt", "index.htm", "", 3, 0},
        {".trawlex-partial", "dir", "", "", 0, 0},
        {".trawlex", "dir", "", "", 6, 6},  // the capture state's folder: no state, no capture
        {"_StatHtml.htm", "file.txt", "", "_StatHtml.htm", 3, 5},
        {"bar.gif", "file.txt", "", "bar.gif", 3, 5},
        {h + "/_Erreur.htm", "file.txt", "", h + "/_Erreur.htm", 3, 5},
    };
    const fs::path outside = m_root / "outside";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        fs::remove_all(outside);
        WriteFile(outside / "file.txt", "precious");
        WriteFile(outside / "dir" / "keep.txt", "keep");
        const std::map<std::string, std::string> before = TreeOf(outside);
        fs::remove_all(m_dest);
        fs::create_directories((m_dest / c.link).parent_path());
        fs::create_symlink(outside / c.target, m_dest / c.link);
        for (bool bContinue : {false, true}) {
            std::vector<std::string> args = {"--dest", m_dest.string(), "--levels", "2", h + "/index.htm"};
            if (bContinue)
                args.insert(args.begin(), "--continue");
            const int nStatus = bContinue ? c.nAgain : c.nFirst;
            EXPECT_EQ(Run(args), nStatus) << Err();
            EXPECT_EQ(TreeOf(outside), before);
            if (c.link == ".trawlex-partial")
                EXPECT_FALSE(fs::exists(fs::symlink_status(m_dest / c.link)));
            else
                EXPECT_EQ(fs::read_symlink(m_dest / c.link), outside / c.target);
            if (!c.row.empty() && nStatus != 3) {
                std::vector<std::string> reasons;
                for (const std::string& line : Lines(Out()))
                    if (std::vector<std::string> cols = Columns(line); cols.size() == 6 && cols[1] == c.row)
                        reasons.push_back(cols[4]);
                EXPECT_EQ(reasons, std::vector<std::string>{"not saved: " + inTheWay}) << Out();
            }
            if (!c.report.empty() && nStatus == 5) {
                EXPECT_NE(Err().find((m_dest / c.report).string() + ": " + inTheWay), std::string::npos) << Err();
            }
        }
    }
}

// A capture state whose tasks are damaged, its sites whole, is named when the capture
// opens it, and nothing starts: no report page is written again, and no broken capture is
// left to offer at the next start.
TEST_F(VeskCaptureTest, ADamagedStateStartsNothing)
{
    StartServer();
    ASSERT_EQ(Run({"--dest", m_dest.string(), Host() + "/index.htm"}), 0) << Err();
    const std::string state = (m_dest / ".trawlex" / "capture.db").string();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(state.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master "
                           "WHERE name = 'tasks'", -1, &query, nullptr);
    ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
    const int64_t nPage = sqlite3_column_int64(query, 0), nPageSize = sqlite3_column_int64(query, 1);
    sqlite3_finalize(query);
    sqlite3_close(db);  // the last connection: the log the capture left is folded in, so the damage is read
    {
        std::fstream file(state, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp((nPage - 1) * nPageSize);
        file << std::string(static_cast<size_t>(nPageSize), '\xff');
    }
    const std::string report = ReadFile(m_dest / "_StatHtml.htm");

    for (const char* mode : {"--update", "--continue"}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(Run({"--dest", m_dest.string(), mode, Host() + "/index.htm"}), 6);
        EXPECT_NE(Err().find("capture.db\" is damaged"), std::string::npos) << Err();
        EXPECT_EQ(ReadFile(m_dest / "_StatHtml.htm"), report);
        EXPECT_FALSE(MarkerExists());
    }
}

// A capture into a destination another one is writing is refused before it touches
// anything there: no archive begun, the other's files on their way left alone.
TEST_F(VeskCaptureTest, ACaptureIntoADestinationInUseIsRefused)
{
    StartServer();
    pid_t pid = Start({"--dest", m_dest.string(), Host() + "/slow/index.htm"});
    ASSERT_TRUE(WaitForFirstPicture(pid, m_dest / Host() / "slow" / "p1.gif")) << Out() << Err();
    const std::vector<std::string> again = {VESK_CAPTURE, "--dest", m_dest.string(), "--continue", "--warc", "arch",
                                            Host() + "/slow/index.htm"};
    EXPECT_EQ(WaitExit(Spawn(again, m_app, m_root / "stdout2", m_root / "stderr2")), 6);
    EXPECT_NE(ReadFile(m_root / "stderr2").find("is in use by another capture"), std::string::npos)
        << ReadFile(m_root / "stderr2");
    EXPECT_FALSE(fs::exists(m_dest / "arch.warc.gz"));
    kill(pid, SIGINT);
    EXPECT_EQ(WaitExit(pid), 130) << Err();
}

// Killed outright, a capture leaves an archive whose records all read back; a continued
// capture appends to it, and its index covers both.
TEST_F(VeskCaptureTest, AKilledCapturesArchiveReadsBackAndIsContinued)
{
    StartServer();
    pid_t pid = Start({"--dest", m_dest.string(), "--warc", "arch", Host() + "/slow/index.htm"});
    ASSERT_TRUE(WaitForFirstPicture(pid, m_dest / Host() / "slow" / "p1.gif")) << Out() << Err();
    kill(pid, SIGKILL);
    WaitExit(pid);
    const std::string archive = (m_dest / "arch.warc.gz").string();
    // What was written reads back (the last exchanges may not have been written yet).
    const CWarcioRead killed = ReadWithWarcio({archive});
    ASSERT_GE(killed.records.size(), 1u);
    for (const CReadRecord& r : killed.records)
        EXPECT_EQ(r.strBlock, "ok") << r.nOffset;
    EXPECT_FALSE(fs::exists(m_dest / "arch.cdxj"));  // written at the end

    ASSERT_EQ(Run({"--dest", m_dest.string(), "--continue", "--warc", "arch", "--levels", "1", Host() + "/index.htm"}),
              0)
        << Err();
    const CWarcioRead continued = ReadWithWarcio({archive});
    EXPECT_TRUE(continued.errors.empty()) << continued.errors.front();
    int nInfo = 0;
    for (const CReadRecord& r : continued.records) {
        EXPECT_EQ(r.strBlock, "ok") << r.nOffset;
        EXPECT_NE(r.strPayload, "bad") << r.nOffset;
        nInfo += r.strType == "warcinfo";
    }
    EXPECT_EQ(nInfo, 2);
    EXPECT_EQ(continued.records.back().strUri, "http://" + Host() + "/pics/logo.gif");
    const auto indexes = CheckIndexesWithWarcio({(m_dest / "arch.cdxj").string()});
    ASSERT_EQ(indexes.size(), 1u);
    EXPECT_EQ(indexes[0].back(), "same");
}

// The destination is one folder, trimmed once: another folder whose name differs by a
// blank is neither emptied nor written.
TEST_F(VeskCaptureTest, TheDestinationIsDecidedOnce)
{
    StartServer();
    const fs::path blank = m_root / "cap ", plain = m_root / "cap";
    WriteFile(blank / "_StatHtml.htm", "an older capture");
    WriteFile(plain / "precious.txt", "keep me");
    ASSERT_EQ(Run({"--dest", blank.string(), "--replace", Host() + "/index.htm"}), 0) << Err();
    EXPECT_EQ(ReadFile(plain / "precious.txt"), "keep me");
    EXPECT_TRUE(fs::exists(plain / Host() / "index.htm"));
    EXPECT_EQ(ReadFile(blank / "_StatHtml.htm"), "an older capture");
}

// A disk that fills up stops the capture with a clear message and a status other than
// 0, and the report pages say they are incomplete. The disk is a small tmpfs in a mount
// namespace of the capture's own (root only, as in CI).
TEST_F(VeskCaptureTest, AFullDiskStopsTheCaptureAndSaysSo)
{
    if (geteuid() != 0 || std::system("unshare -m true 2>/dev/null") != 0)
        GTEST_SKIP() << "needs root and mount namespaces for a small tmpfs";
    StartServer();
    fs::create_directories(m_dest);
    std::string page = "<html>";
    for (int i = 0; i < 40; ++i)
        page += "<img src=\"big" + std::to_string(i) + ".gif\">";
    WriteFile(m_root / "www" / "full" / "index.htm", page + "</html>");
    for (int i = 0; i < 40; ++i)
        WriteFile(m_root / "www" / "full" / ("big" + std::to_string(i) + ".gif"), "GIF89a" + std::string(60000, 'f'));
    const std::string script = "mount -t tmpfs -o size=400k tmpfs '" + m_dest.string() + "' && exec " +
                               std::string(VESK_CAPTURE) + " --dest '" + m_dest.string() + "' --max-size 100000 " +
                               Host() + "/full/index.htm";
    EXPECT_EQ(WaitExit(Spawn({"/usr/bin/unshare", "-m", "/bin/sh", "-c", script}, m_app, m_root / "stdout",
                             m_root / "stderr")),
              5)
        << Err();
    EXPECT_NE(Err().find("Disk full: "), std::string::npos) << Err();
    EXPECT_NE(Err().find("could not be saved"), std::string::npos) << Err();
}

TEST_F(VeskCaptureTest, LinksToWhatIsNotCapturedKeepTheirAddressWhenAsked)
{
    StartServer();
    ASSERT_EQ(Run({"--dest", m_dest.string(), "--levels", "2", "--outside-links=original", Host() + "/index.htm"}), 0)
        << Err();
    const std::string index = ReadFile(m_dest / Host() / "index.htm");
    for (const std::string& address : {"http://" + Host() + "/missing.htm",
                                       "http://127.0.0.2:" + std::to_string(m_port) + "/ext.htm"})
        EXPECT_NE(index.find("href=\"" + address + "\" OLDREF=\"" + address + "\""), std::string::npos)
            << address << "\n" << index;
}

TEST_F(VeskCaptureTest, BadRequestsAreRefused)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"--dest", "  ab  ", "127.0.0.1/"}, 2, "Length of path name is too short"},
        {{"127.0.0.1/"}, 2, "Length of path name is too short"},  // no "_path.txt"
        {{"--dest", m_dest.string(), "--levels", "two"}, 2, "--levels"},
        {{"--dest", m_dest.string(), "--levels", "100000"}, 2, "from 0 to 99999"},
        {{"--dest", m_dest.string(), "--max-size", "1000000000000"}, 2, "--max-size"},
        {{"--dest", m_dest.string(), "--connections", "0"}, 2, "--connections"},
        {{"--dest", m_dest.string(), "--connections", "17"}, 2, "--connections"},
        {{"--dest", m_dest.string(), "--delay", "60001"}, 2, "--delay"},
        {{"--dest", m_dest.string(), "--no-robots=1"}, 2, "--no-robots"},
        {{"--dest", m_dest.string(), "--render=1"}, 2, "--render takes no value"},
        {{"--dest", m_dest.string(), "--outside-links", "both"}, 2, "--outside-links needs original or error-page"},
        {{"--dest", m_dest.string(), "--replace", "--continue"}, 2, "exclude each other"},
        {{"--dest", m_dest.string(), "--bogus"}, 2, "--bogus"},
        {{"--dest"}, 2, "--dest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(Run(c.args), c.status);
        EXPECT_NE(Err().find(c.message), std::string::npos) << Err();
        EXPECT_FALSE(fs::exists(m_dest));
        EXPECT_FALSE(MarkerExists());
    }
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_NE(Out().find("usage: vesk-capture"), std::string::npos);
}

// A capture that is to run the pages' scripts, asked by --render or by "_fetch.txt", and
// finds no browser that starts, says so naming the package, before anything is emptied
// or made.
TEST_F(VeskCaptureTest, NoUsableBrowserForThePagesScriptsStartsNothing)
{
    WriteFile(m_dest / "_StatHtml.htm", "old report");
    setenv("TRAWLEX_BROWSER", "/nonexistent/chromium", 1);
    EXPECT_EQ(Run({"--dest", m_dest.string(), "--replace", "--render", Host() + "/index.htm"}), 7);
    WriteFile(m_app / "_fetch.txt", "render=1\r\n");
    EXPECT_EQ(Run({"--dest", m_dest.string(), "--replace", Host() + "/index.htm"}), 7);
    unsetenv("TRAWLEX_BROWSER");
    EXPECT_NE(Err().find("vesk-capture: Running the pages' scripts needs Chromium (the Debian package chromium): "
                         "/nonexistent/chromium cannot be run: No such file or directory"),
              std::string::npos)
        << Err();
    EXPECT_EQ(Out(), "");
    EXPECT_EQ(ReadFile(m_dest / "_StatHtml.htm"), "old report");
    EXPECT_FALSE(MarkerExists());
}

// A limit that cannot be read is named with its file and field before anything is
// emptied or made: the old capture stays, even with --replace.
TEST_F(VeskCaptureTest, AParamValueThatCannotBeReadStartsNothing)
{
    WriteFile(m_dest / "_StatHtml.htm", "old report");
    WriteFile(m_app / "_param.txt", "-00000000001" "00004" "02000" "00060" "0" "00" "00" "00");
    EXPECT_EQ(Run({"--dest", m_dest.string(), "--replace", "127.0.0.1:9/"}), 2);
    const std::string param = (m_app / "_param.txt").string();
    EXPECT_NE(Err().find("\"" + param + "\": the size field holds \"-00000000001\""), std::string::npos) << Err();
    EXPECT_NE(Err().find("the capture is not started"), std::string::npos) << Err();
    EXPECT_EQ(Out(), "");
    EXPECT_EQ(ReadFile(m_dest / "_StatHtml.htm"), "old report");
    EXPECT_FALSE(fs::exists(m_dest / "bar.gif"));
    EXPECT_FALSE(MarkerExists());
}

TEST_F(VeskCaptureTest, MissingParamFileIsTold)
{
    fs::remove(m_app / "_param.txt");
    EXPECT_EQ(Run({"--dest", m_dest.string(), "127.0.0.1:9/"}), 0);
    EXPECT_NE(Err().find("_param.txt"), std::string::npos) << Err();
    EXPECT_EQ(Lines(Out()).front(), "Terminated");
    EXPECT_TRUE(fs::exists(m_dest / "_StatUrl.htm"));

    // With limits, the closed port gives nothing, and that is said.
    fs::remove_all(m_dest);
    EXPECT_EQ(Run({"--dest", m_dest.string(), "--levels", "1", "--files", "9", "--minutes", "1", "127.0.0.1:9/"}), 4);
    EXPECT_NE(Err().find("nothing could be captured from http://127.0.0.1:9/"), std::string::npos) << Err();
    EXPECT_EQ(Columns(Lines(Out()).front()).at(4), "refused") << Out();
}

}  // namespace
