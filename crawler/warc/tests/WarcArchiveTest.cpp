// The archive behind real transfers to in-process servers, read back by warcio (npm):
// answers cut short, roll-over, and an archive cut at any byte continued.

#include "WarcArchive.h"

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <tuple>

#include "FileText.h"
#include "Sha1.h"
#include "TempFolder.h"
#include "TestSite.h"
#include "Transfers.h"
#include "WarcioReader.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A sink as the crawl's: it wants the body of a 200 answer only, up to a limit.
class CKeptBody : public CTransferSink {
public:
    explicit CKeptBody(size_t nLimit) : m_nLimit(nLimit) {}
    bool OnAnswer(const CHttpAnswer& answer) override { return answer.nStatus == 200; }
    bool OnBody(std::string_view data) override
    {
        body.append(data);
        return body.size() <= m_nLimit;
    }
    void OnRetry() override { body.clear(); }
    void OnEnd(const CTransferEnd&) override { bEnded = true; }

    std::string body;
    bool bEnded = false;

private:
    size_t m_nLimit;
};

std::string RandomBytes(size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(n, '\0');
    for (char& c : bytes)
        c = static_cast<char>('a' + random() % 26);
    return bytes;
}

// (type, target, status, truncated) of each record, in order.
std::vector<std::string> Summary(const CWarcioRead& read)
{
    std::vector<std::string> summary;
    for (const CReadRecord& r : read.records)
        summary.push_back(r.strType + " " + r.strUri + " " + r.strStatus + " " + r.strTruncated);
    return summary;
}

// Every digest warcio checked matched; each request and its response name each other.
void ExpectDigestsAndPairs(const CWarcioRead& read)
{
    for (size_t i = 0; i < read.records.size(); ++i) {
        const CReadRecord& r = read.records[i];
        EXPECT_EQ(r.strBlock, "ok") << r.strFile << " " << r.nOffset;
        EXPECT_EQ(r.strPayload, r.strType == "warcinfo" ? "-" : "ok") << r.strFile << " " << r.nOffset;
        if (r.strType == "request") {
            ASSERT_LT(i + 1, read.records.size());
            EXPECT_EQ(r.strConcurrentTo, read.records[i + 1].strId);
            EXPECT_EQ(read.records[i + 1].strConcurrentTo, r.strId);
            EXPECT_EQ(r.strContentType, "application/http;msgtype=request");
            EXPECT_EQ(read.records[i + 1].strContentType, "application/http;msgtype=response");
        }
    }
}

class WarcArchiveTest : public ::testing::Test {
protected:
    void SetUp() override { KeepRequestsLocal(); }

    std::string Base(const fs::path& folder) const { return (folder / "test").string(); }
    // Small batches are compressed on several threads too, as a large one is.
    std::unique_ptr<CWarcArchive> Open(const fs::path& folder, int64_t nRollOverBytes = int64_t{1} << 30)
    {
        std::string error;
        auto archive = CWarcArchive::Open({Base(folder), "start: test\r\n", nRollOverBytes, 6, 1}, error);
        EXPECT_TRUE(archive) << error;
        return archive;
    }

    // Fetches the addresses one after the other, each with a sink that keeps at most
    // nLimit bytes, through transfers the archive watches.
    static void Fetch(CWarcArchive& archive, const std::vector<std::string>& urls, size_t nLimit = SIZE_MAX)
    {
        CTransfers transfers(CTransfers::Policy{1, 0, {.retryPause = 10ms}});
        transfers.Observe(&archive);
        std::vector<std::unique_ptr<CKeptBody>> sinks;
        for (const std::string& url : urls) {
            sinks.push_back(std::make_unique<CKeptBody>(nLimit));
            transfers.Add(*CAddress::Parse(url), *sinks.back());
        }
        for (auto until = std::chrono::steady_clock::now() + 30s; transfers.Count() > 0;) {
            ASSERT_LT(std::chrono::steady_clock::now(), until);
            ASSERT_TRUE(transfers.Run(std::chrono::steady_clock::now() + 1s));
        }
    }

    CTempFolder m_temp{"trawlex-warc-"};
    const fs::path m_root = m_temp.Path();
};

TEST_F(WarcArchiveTest, AnAnswerCutShortIsMarkedTruncatedAndLeftOutOfTheIndex)
{
    CTestSite site("127.0.0.1");
    const std::string big = RandomBytes(600 * 1024, 1);  // beyond what a record holds in memory
    site.Add("/big.gif", big);
    // Refused at its head, which the transfers hear once the mailbox holds at most all it may.
    site.Add("/huge.bin",
             CAnswer{404, RandomBytes(CTransfers::kMaxTappedDropBytes + CTransfers::kMaxWaitingBytes + 100000, 2), {}});
    site.Add("/slow.gif", CAnswer{200, RandomBytes(2000, 3), {}, std::string::npos, 20});
    CRawServer raw("127.0.0.1");
    // A redirect is an answer of its own (the crawl decides where it leads), its body read whole.
    raw.Add("/moved.htm",
            CRawAnswer{"HTTP/1.1 302 Found\r\nLocation: /page.htm\r\nContent-Length: 5\r\nConnection: close\r\n\r\nmoved"});

    auto archive = Open(m_root);
    ASSERT_TRUE(archive);
    Fetch(*archive, {site.Url("/big.gif"), site.Url("/missing.htm"), site.Url("/huge.bin"), raw.Url("/moved.htm")});
    Fetch(*archive, {site.Url("/big.gif")}, 1000);  // unwanted after 1000 bytes: read on for the archive
    {
        // A stop cuts an answer under way.
        CTransfers transfers(CTransfers::Policy{1, 0, {.retryPause = 10ms}});
        transfers.Observe(archive.get());
        CKeptBody sink(SIZE_MAX);
        transfers.Add(*CAddress::Parse(site.Url("/slow.gif")), sink);
        for (auto until = std::chrono::steady_clock::now() + 10s; sink.body.size() < 5;) {
            ASSERT_LT(std::chrono::steady_clock::now(), until);
            ASSERT_TRUE(transfers.Run(std::chrono::steady_clock::now() + 100ms));
        }
        transfers.StopAll();
    }
    ASSERT_TRUE(archive->Close()) << archive->Error();

    const CWarcioRead read = ReadWithWarcio({(m_root / "test.warc.gz").string()});
    EXPECT_TRUE(read.errors.empty()) << read.errors.front();
    EXPECT_EQ(Summary(read), (std::vector<std::string>{
                                 "warcinfo - - -",
                                 "request " + site.Url("/big.gif") + " - -",
                                 "response " + site.Url("/big.gif") + " 200 -",
                                 "request " + site.Url("/missing.htm") + " - -",
                                 "response " + site.Url("/missing.htm") + " 404 -",  // read on for the archive
                                 "request " + site.Url("/huge.bin") + " - -",
                                 "response " + site.Url("/huge.bin") + " 404 unspecified",  // beyond what is read on
                                 "request " + raw.Url("/moved.htm") + " - -",
                                 "response " + raw.Url("/moved.htm") + " 302 -",
                                 "request " + site.Url("/big.gif") + " - -",
                                 "response " + site.Url("/big.gif") + " 200 -",
                                 "request " + site.Url("/slow.gif") + " - -",
                                 "response " + site.Url("/slow.gif") + " 200 unspecified",
                             }));
    ExpectDigestsAndPairs(read);
    EXPECT_EQ(read.records[2].strPayloadDigest, CSha1::LabelOf(big));

    const auto indexes = CheckIndexesWithWarcio({(m_root / "test.cdxj").string()});
    ASSERT_EQ(indexes.size(), 1u);
    EXPECT_EQ(indexes[0], (std::vector<std::string>{"ok", "ok", "ok", "ok", "same"}));
}

TEST_F(WarcArchiveTest, FilesRollOverAtTheirSizeAndEachBeginsWithItsWarcinfo)
{
    CTestSite site("127.0.0.1");
    for (const char* path : {"/a.htm", "/b.htm", "/c.htm"})
        site.Add(path, std::string("<html>") + path + "</html>");
    auto archive = Open(m_root, 1);  // every exchange goes to a file of its own
    ASSERT_TRUE(archive);
    Fetch(*archive, {site.Url("/a.htm"), site.Url("/b.htm"), site.Url("/c.htm")});
    ASSERT_TRUE(archive->Close()) << archive->Error();

    std::vector<std::string> files;
    for (const char* name : {"test.warc.gz", "test-00001.warc.gz", "test-00002.warc.gz", "test-00003.warc.gz"})
        files.push_back((m_root / name).string());
    EXPECT_FALSE(fs::exists(m_root / "test-00004.warc.gz"));
    const CWarcioRead read = ReadWithWarcio(files);
    EXPECT_TRUE(read.errors.empty());
    std::vector<std::string> layout;
    for (const CReadRecord& r : read.records)
        layout.push_back(fs::path(r.strFile).filename().string() + " " + r.strType);
    EXPECT_EQ(layout, (std::vector<std::string>{
                          "test.warc.gz warcinfo",
                          "test-00001.warc.gz warcinfo", "test-00001.warc.gz request", "test-00001.warc.gz response",
                          "test-00002.warc.gz warcinfo", "test-00002.warc.gz request", "test-00002.warc.gz response",
                          "test-00003.warc.gz warcinfo", "test-00003.warc.gz request", "test-00003.warc.gz response",
                      }));
    ExpectDigestsAndPairs(read);
    const auto indexes = CheckIndexesWithWarcio({(m_root / "test.cdxj").string()});
    ASSERT_EQ(indexes.size(), 1u);
    EXPECT_EQ(indexes[0], (std::vector<std::string>{"ok", "ok", "ok", "same"}));
}

// The records of each file, by the file's path as given to warcio.
std::map<std::string, CWarcioRead> ByFile(const CWarcioRead& read)
{
    std::map<std::string, CWarcioRead> files;
    for (const CReadRecord& r : read.records)
        files[r.strFile].records.push_back(r);
    for (const std::string& error : read.errors)
        files[error.substr(0, error.find('\t'))].errors.push_back(error);
    return files;
}

// A capture killed at any instant leaves a file cut at any byte: the records before the
// cut read back, and a continued capture cuts the rest off and appends whole records.
TEST_F(WarcArchiveTest, AnArchiveCutAtAnyByteReadsBackAndIsContinuedAfterItsLastWholeRecord)
{
    CTestSite site("127.0.0.1");
    site.Add("/a.htm", "<html>a</html>");
    site.Add("/b.gif", RandomBytes(5000, 4));
    site.Add("/c.htm", "<html>c</html>");
    site.Add("/d.htm", "<html>d</html>");
    const fs::path whole = m_root / "whole";
    fs::create_directories(whole);
    auto archive = Open(whole);
    ASSERT_TRUE(archive);
    Fetch(*archive, {site.Url("/a.htm"), site.Url("/b.gif"), site.Url("/c.htm")});
    ASSERT_TRUE(archive->Close());
    const std::string bytes = ReadFile(whole / "test.warc.gz");
    const CWarcioRead original = ReadWithWarcio({(whole / "test.warc.gz").string()});
    ASSERT_EQ(original.records.size(), 7u);
    std::vector<size_t> ends;  // of each record's gzip member
    for (size_t i = 1; i < original.records.size(); ++i)
        ends.push_back(static_cast<size_t>(original.records[i].nOffset));
    ends.push_back(bytes.size());

    // Cuts at every record's end and one byte either side of it, and at random bytes.
    std::vector<size_t> cuts = {0, 1};
    for (size_t end : ends)
        for (size_t cut : {end - 1, end, end + 1})
            if (cut <= bytes.size())
                cuts.push_back(cut);
    std::mt19937 random(11);
    for (int i = 0; i < 8; ++i)
        cuts.push_back(random() % bytes.size());

    std::vector<std::string> files, indexes;
    for (size_t i = 0; i < cuts.size(); ++i) {
        const fs::path folder = m_root / ("cut" + std::to_string(i));
        WriteFile(folder / "test.warc.gz", bytes.substr(0, cuts[i]));
        files.push_back((folder / "test.warc.gz").string());
        indexes.push_back((folder / "test.cdxj").string());
    }
    // The whole records before a cut: what reads back, and what a continued capture keeps.
    auto wholeBefore = [&](size_t cut) {
        return static_cast<size_t>(std::upper_bound(ends.begin(), ends.end(), cut) - ends.begin());
    };
    std::map<std::string, CWarcioRead> cutRead = ByFile(ReadWithWarcio(files));
    for (size_t i = 0; i < cuts.size(); ++i) {
        SCOPED_TRACE("cut at " + std::to_string(cuts[i]));
        const std::vector<CReadRecord>& records = cutRead[files[i]].records;
        const size_t nWhole = wholeBefore(cuts[i]);
        ASSERT_GE(records.size(), nWhole);
        for (size_t n = 0; n < nWhole; ++n) {
            EXPECT_EQ(records[n].strId, original.records[n].strId);
            EXPECT_EQ(records[n].strBlock, "ok");
        }
        auto continued = Open(fs::path(files[i]).parent_path());
        ASSERT_TRUE(continued);
        Fetch(*continued, {site.Url("/d.htm")});
        ASSERT_TRUE(continued->Close()) << continued->Error();
    }

    std::map<std::string, CWarcioRead> continuedRead = ByFile(ReadWithWarcio(files));
    const auto checked = CheckIndexesWithWarcio(indexes);
    ASSERT_EQ(checked.size(), cuts.size());
    for (size_t i = 0; i < cuts.size(); ++i) {
        SCOPED_TRACE("cut at " + std::to_string(cuts[i]));
        const CWarcioRead& read = continuedRead[files[i]];
        EXPECT_TRUE(read.errors.empty()) << read.errors.front();
        // Kept: the whole records, but a last request whose answer was cut away.
        size_t nKept = wholeBefore(cuts[i]);
        if (nKept > 0 && original.records[nKept - 1].strType == "request")
            --nKept;
        ASSERT_EQ(read.records.size(), nKept + 3);
        for (size_t n = 0; n < nKept; ++n)
            EXPECT_EQ(read.records[n].strId, original.records[n].strId);
        EXPECT_EQ(read.records[nKept].strType, "warcinfo");
        EXPECT_EQ(read.records.back().strUri, site.Url("/d.htm"));
        ExpectDigestsAndPairs(read);
        // The index holds the responses kept and the new one.
        std::vector<std::string> expected(nKept / 2 + 1, "ok");
        expected.push_back("same");
        EXPECT_EQ(checked[i], expected);
    }
}

TEST_F(WarcArchiveTest, AFileThatIsNoArchiveIsNeitherContinuedNorCut)
{
    // "hello", gzipped: a whole gzip member that is no record.
    const std::string gzipOfText(
        "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xcb\x48\xcd\xc9\xc9\x07\x00\x86\xa6\x10\x36\x05\x00\x00\x00", 25);
    for (const std::string& content : {std::string("WARC/1.1 but not compressed\r\n"), gzipOfText, gzipOfText + "x"}) {
        WriteFile(m_root / "test.warc.gz", content);
        std::string error;
        EXPECT_FALSE(CWarcArchive::Open({Base(m_root), ""}, error));
        EXPECT_EQ(error, "test.warc.gz: not a web archive");
        EXPECT_EQ(ReadFile(m_root / "test.warc.gz"), content);
    }
}

TEST(ArchiveBase, ANameWithoutFolderGoesIntoTheDestination)
{
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"/home/me/docs", "", "/home/me/docs/docs"},
        {"/home/me/docs/", "", "/home/me/docs/docs"},
        {"/home/me/docs", "site", "/home/me/docs/site"},
        {"/home/me/docs", "site.warc.gz", "/home/me/docs/site"},
        {"/home/me/docs", "../site", "../site"},
        {"/home/me/docs", "/tmp/a/site.warc.gz", "/tmp/a/site"},
    };
    for (const auto& [dest, name, base] : cases)
        EXPECT_EQ(ArchiveBase(dest, name), base) << dest << " " << name;
}

}  // namespace
