// A capture with its web archive, against a server that sends exact bytes: the archive
// read back by warcio (npm) holds every request as sent and every answer as the server
// sent it, while the copy on disk holds the decoded files.

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>

#include "CrawlState.h"
#include "FileText.h"
#include "CaptureLimits.h"
#include "ParamRecord.h"
#include "Sha1.h"
#include "TempFolder.h"
#include "TestSite.h"
#include "WarcioReader.h"
#include "monthread.h"

namespace fs = std::filesystem;

namespace {

// The address box and nothing else.
class CAddressView : public CCaptureView {
public:
    // The worker reads only these lines; at throws for an index past the end.
    explicit CAddressView(std::vector<std::string> lines) : m_lines(std::move(lines)) {}
    int AddressLineCount() override { return static_cast<int>(m_lines.size()); }
    std::string AddressLine(int n) override { return m_lines.at(static_cast<size_t>(n)); }
    // Cells, progress, counters and the end calls do nothing, so a capture runs without a window.
    void SetCell(int, int, const std::string&) override {}
    void SetProgress(float) override {}
    void SetCounter(Counter, int64_t) override {}
    void ShowIdle() override {}
    void StopElapsedTimer() override {}
    void EndOfCapture() override {}

private:
    std::vector<std::string> m_lines;
};

// windowBits 15 + 16 asks zlib for a gzip wrapper at level 9. deflateBound sizes the buffer so
// that one Z_FINISH call fits the whole output, which is then cut to total_out.
std::string Gzip(const std::string& text)
{
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Gives an exact Content-Length, e.g. body "abc" gives "Content-Length: 3", and closes the
// connection after each answer.
std::string Answer(const std::string& status, const std::string& headers, const std::string& body)
{
    return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

class ArchiveCaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KeepRequestsLocal();
        fs::create_directories(m_app);
        // Only HTML and GIF are captured types, so the pages and the image make the whole copy.
        WriteFile(m_app / "_mime.txt", FormatFileTypeRecord({"text/html", "Page", "htm", "Capture"}) +
                                           FormatFileTypeRecord({"image/gif", "Image", "gif", "Capture"}));
        // One transfer at a time: the records come in the crawl's order.
        WriteFile(m_app / "_fetch.txt", "connections=1\r\nrobots=1\r\nwarc=1\r\n");
    }

    // Runs a whole capture synchronously, ResumeThread then Wait, so the outcome is read only
    // after the worker ends.
    CCaptureOutcome Capture(const std::string& start, const monthread::Overrides& overrides = {})
    {
        fs::create_directories(m_dest);
        CAddressView view({start});
        monthread worker;
        // Each capture in a test shares the app and destination folders, so later ones see what
        // earlier ones left.
        worker.Setup(view, m_app.string(), CCaptureLimits{100000, 2, 100, 10}, m_dest.string(), std::time(nullptr));
        worker.SetOverrides(overrides);
        worker.ResumeThread();
        worker.Wait();
        return worker.Outcome();
    }

    CTempFolder m_temp{"trawlex-archive-"};
    const fs::path m_root = m_temp.Path();
    const fs::path m_app = m_root / "app";
    // The default archive takes this folder's name, space included: "site copy.warc.gz".
    const fs::path m_dest = m_root / "site copy";
};

TEST_F(ArchiveCaptureTest, TheArchiveHoldsEveryExchangeAsSentAndTheCopyTheDecodedFiles)
{
    CRawServer server("127.0.0.1");
    const std::string page = "<html><body>The page was sent compressed.</body></html>";
    const std::string gzipped = Gzip(page);
    // The compressed page comes in chunks: the archive keeps them, its payload is without.
    std::string chunked = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Encoding: gzip\r\n"
                          "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    // 16-byte chunks, each led by its length in hex, e.g. "10\r\n" for a full chunk and the
    // remainder's own size for the last; the zero chunk then ends the body.
    for (size_t at = 0; at < gzipped.size(); at += 16) {
        const std::string part = gzipped.substr(at, 16);
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", part.size());
        chunked += size + part + "\r\n";
    }
    chunked += "0\r\n\r\n";
    // A GIF signature and 3000 filler bytes, enough for the crawler to save it as an image.
    const std::string gif = "GIF89a" + std::string(3000, '\x01');
    // Keyed by path, so each check below finds the exact bytes sent for a record's address;
    // index.htm links the image, the gzipped page, a 301 and a 404.
    const std::map<std::string, std::string> answers = {
        {"/robots.txt", Answer("200 OK", "Content-Type: text/plain\r\n", "User-agent: *\nDisallow: /private/\n")},
        {"/docs/index.htm",
         Answer("200 OK", "Content-Type: text/html\r\n",
                "<html><img src=\"pic.gif\"><a href=\"gz.htm\">z</a><a href=\"old.htm\">o</a>"
                "<a href=\"missing.htm\">m</a></html>")},
        {"/docs/pic.gif", Answer("200 OK", "Content-Type: image/gif\r\n", gif)},
        {"/docs/gz.htm", chunked},
        {"/docs/old.htm", Answer("301 Moved Permanently", "Location: /docs/new.htm\r\n", "")},
        {"/docs/new.htm", Answer("200 OK", "Content-Type: text/html\r\n", "<html>new</html>")},
        {"/docs/missing.htm", Answer("404 Not Found", "Content-Type: text/html\r\n", "<html>missing</html>")},
    };
    for (const auto& [path, bytes] : answers)
        server.Add(path, CRawAnswer{bytes});

    const CCaptureOutcome outcome = Capture(server.Url("/docs/index.htm"));
    EXPECT_EQ(outcome.strArchiveError, "");

    // The copy holds the page decoded.
    const std::string copy = ReadFile(m_dest / server.Authority() / "docs" / "gz.htm");
    EXPECT_NE(copy.find("The page was sent compressed."), std::string::npos) << copy;

    // Beside the report pages, named after the destination folder.
    const fs::path archive = m_dest / "site copy.warc.gz";
    // ASSERT stops here if no report pages were written, before the reader runs.
    ASSERT_TRUE(fs::exists(m_dest / "_StatUrl.htm"));
    const CWarcioRead read = ReadWithWarcio({archive.string()});
    EXPECT_TRUE(read.errors.empty()) << read.errors.front();
    std::vector<std::string> summary;
    for (const CReadRecord& r : read.records)
        summary.push_back(r.strType + " " + r.strUri + " " + r.strStatus + " " + r.strTruncated);
    const std::string url = server.Url("/docs/");
    // One connection gives a fixed order: robots.txt first, then the page, its image and links,
    // and new.htm, reached only through the redirect, last.
    EXPECT_EQ(summary, (std::vector<std::string>{
                           "warcinfo - - -",
                           "request " + server.Url("/robots.txt") + " - -",
                           "response " + server.Url("/robots.txt") + " 200 -",
                           "request " + url + "index.htm - -", "response " + url + "index.htm 200 -",
                           "request " + url + "pic.gif - -", "response " + url + "pic.gif 200 -",
                           "request " + url + "gz.htm - -", "response " + url + "gz.htm 200 -",
                           "request " + url + "old.htm - -", "response " + url + "old.htm 301 -",
                           "request " + url + "missing.htm - -", "response " + url + "missing.htm 404 -",
                           "request " + url + "new.htm - -", "response " + url + "new.htm 200 -",
                       }));
    // Each request as the server received it, each answer as the server sent it, digests
    // confirmed by warcio.
    const std::vector<std::string> requests = server.Requests();
    // One warcinfo record and then one request/response pair per request received, so record 2i+1
    // is request i and record 2i+2 is its response.
    ASSERT_EQ(requests.size() * 2 + 1, read.records.size());
    for (size_t i = 0; i < requests.size(); ++i) {
        const CReadRecord& request = read.records[2 * i + 1];
        const CReadRecord& response = read.records[2 * i + 2];
        SCOPED_TRACE(response.strUri);
        EXPECT_EQ(request.strBlockDigest, CSha1::LabelOf(requests[i]));
        const std::string path = response.strUri.substr(response.strUri.find('/', 8));
        // The block digest covers the answer's exact bytes, so chunk framing and gzip are kept in
        // the archive.
        EXPECT_EQ(response.strBlockDigest, CSha1::LabelOf(answers.at(path)));
        for (const CReadRecord* r : {&request, &response}) {
            EXPECT_EQ(r->strBlock, "ok");
            EXPECT_EQ(r->strPayload, "ok");
        }
        // Each half of a pair names the other as concurrent.
        EXPECT_EQ(request.strConcurrentTo, response.strId);
        EXPECT_EQ(response.strConcurrentTo, request.strId);
    }
    // Record 8 is the gz.htm response: warcinfo and the robots, index and image pairs come before
    // it. Its payload digest is over the gzipped bytes without chunk framing.
    EXPECT_EQ(read.records[8].strContentEncoding, "gzip");
    EXPECT_EQ(read.records[8].strPayloadDigest, CSha1::LabelOf(gzipped));

    const auto indexes = CheckIndexesWithWarcio({(m_dest / "site copy.cdxj").string()});
    ASSERT_EQ(indexes.size(), 1u);
    // One index file; the expected list fixes a verdict for each of its eight entries.
    EXPECT_EQ(indexes[0], (std::vector<std::string>{"ok", "ok", "ok", "ok", "ok", "ok", "ok", "same"}));
}

TEST_F(ArchiveCaptureTest, TheOptionNamesTheArchiveAndOneThatCannotBeOpenedKeepsTheCaptureFromStarting)
{
    CRawServer server("127.0.0.1");
    server.Add("/index.htm", CRawAnswer{Answer("200 OK", "Content-Type: text/html\r\n", "<html>only</html>")});
    // An archive outside the destination shows that a name with a folder is used as given.
    const fs::path elsewhere = m_root / "elsewhere";
    fs::create_directories(elsewhere);
    monthread::Overrides named, missingFolder;
    named.strWarc = (elsewhere / "named.warc.gz").string();
    // The parent folder does not exist, so opening this archive must fail.
    missingFolder.strWarc = (m_root / "missing" / "named").string();

    // The setting off and no option: no archive.
    WriteFile(m_app / "_fetch.txt", "connections=1\r\nwarc=0\r\n");
    EXPECT_EQ(Capture(server.Url("/index.htm")).strArchiveError, "");
    EXPECT_FALSE(fs::exists(m_dest / "site copy.warc.gz"));

    // The option wins over the setting, and a name with a folder lies there.
    EXPECT_EQ(Capture(server.Url("/index.htm"), named).strArchiveError, "");
    // Five records: warcinfo and two request/response pairs.
    EXPECT_EQ(ReadWithWarcio({(elsewhere / "named.warc.gz").string()}).records.size(), 5u);
    EXPECT_TRUE(fs::exists(elsewhere / "named.cdxj"));
    EXPECT_FALSE(fs::exists(m_dest / "site copy.warc.gz"));

    // Counted before the failing capture, so any fetch it made would show.
    const size_t nAsked = server.Requests().size();
    const CCaptureOutcome outcome = Capture(server.Url("/index.htm"), missingFolder);
    // The error names only the file, with .warc.gz added to the given name, followed by the
    // system's reason.
    EXPECT_EQ(outcome.strArchiveError, "named.warc.gz: No such file or directory");
    EXPECT_EQ(server.Requests().size(), nAsked);
    EXPECT_TRUE(fs::exists(m_app / "_reprise.txt"));  // offered again as a broken capture
}

// A link planted where the archive or its index is written is refused, never written
// through: the file outside stays as it was.
TEST_F(ArchiveCaptureTest, PlantedLinksAreNotWrittenThrough)
{
    CRawServer server("127.0.0.1");
    server.Add("/index.htm", CRawAnswer{Answer("200 OK", "Content-Type: text/html\r\n", "<html>only</html>")});
    const fs::path outside = m_root / "outside.txt";
    // The archive and the partial index name are each tried in a fresh destination.
    for (const std::string link : {"site copy.warc.gz", "site copy.cdxj.partial"}) {
        SCOPED_TRACE(link);
        WriteFile(outside, "precious");
        fs::remove_all(m_dest);
        fs::create_directories(m_dest);
        // The link points at a file outside the destination that holds known text.
        fs::create_symlink(outside, m_dest / link);
        const CCaptureOutcome outcome = Capture(server.Url("/index.htm"));
        // The capture must refuse the link; the outside file keeps its text and the link itself
        // stays.
        EXPECT_NE(outcome.strArchiveError.find("symbolic link in the way"), std::string::npos)
            << outcome.strArchiveError;
        EXPECT_EQ(ReadFile(outside), "precious");
        EXPECT_TRUE(fs::is_symlink(m_dest / link));
    }
}

}  // namespace
