#include "Transfers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "TestSite.h"

namespace {

CAddress At(const std::string& url)
{
    return *CAddress::Parse(url);
}

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Bytes that differ from block to block, so that a piece out of place shows.
std::string Filler(size_t nBytes)
{
    std::string bytes;
    bytes.reserve(nBytes);
    for (size_t n = 0; bytes.size() < nBytes; ++n)
        bytes += std::to_string(n) + '\n';
    bytes.resize(nBytes);
    return bytes;
}

// Quick retries; the other waits as a capture has them.
const CTransferTimes kQuick{10ms};

// Keeps what a transfer told.
struct CRecordingSink : CTransferSink {
    size_t nWanted = std::string::npos;  // the body's bytes wanted; what comes later is refused
    CHttpAnswer answer;
    std::string body;
    int nRetries = 0;
    bool bEnded = false;
    CTransferEnd end;
    std::function<void()> onBody;

    bool OnAnswer(const CHttpAnswer& head) override
    {
        answer = head;
        return true;
    }
    bool OnBody(std::string_view data) override
    {
        body.append(data.substr(0, nWanted - std::min(nWanted, body.size())));
        if (onBody)
            onBody();
        return body.size() < nWanted;
    }
    void OnRetry() override
    {
        ++nRetries;
        body.clear();
    }
    void OnEnd(const CTransferEnd& e) override
    {
        bEnded = true;
        end = e;
    }
};

// Runs the transfers until all have ended, for at most the time given; then stops those
// left, so that no sink hears of them later.
bool RunUntilDone(CTransfers& transfers, Clock::duration budget = 20s)
{
    const auto end = Clock::now() + budget;
    while (transfers.Count() > 0 && Clock::now() < end)
        EXPECT_TRUE(transfers.Run(end));
    const bool bDone = transfers.Count() == 0;
    transfers.StopAll();
    return bDone;
}

struct TransfersTest : ::testing::Test {
    CTestSite site{"127.0.0.1"};
    TransfersTest() { KeepRequestsLocal(); }
};

TEST_F(TransfersTest, AnswersComeDecodedWithTheirHeads)
{
    const std::string gzipped(
        "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xb3\x29\xb0\x4b\x49\x4d\xce\x4f\x49\x4d\x51\x28\x48\x4c\x4f\xb5\xd1"
        "\x2f\xb0\x03\x00\x9d\xb4\x65\x09\x13\x00\x00\x00",
        39);
    // Compressed although nobody asked for it: saved decoded all the same.
    site.Add("/gz", CAnswer{200, gzipped, {{"Content-Encoding", "gzip"}, {"Content-Type", "text/html; charset=utf-8"}}});
    site.Add("/old", CAnswer{301, "", {{"Location", "/new.htm"}}});
    site.Add("/new.htm", "new");
    CTransfers transfers({4, 0, kQuick});
    CRecordingSink gz, moved, missing;
    transfers.Add(At(site.Url("/gz")), gz);
    transfers.Add(At(site.Url("/old")), moved);
    transfers.Add(At(site.Url("/none")), missing);
    ASSERT_TRUE(RunUntilDone(transfers));

    EXPECT_EQ(gz.body, "<p>decoded page</p>");
    EXPECT_EQ(gz.answer.strContentType, "text/html; charset=utf-8");
    // A redirect is not followed: its answer says where it leads.
    EXPECT_EQ(moved.answer.nStatus, 301);
    EXPECT_EQ(moved.answer.strRedirect, site.Url("/new.htm"));
    EXPECT_EQ(missing.answer.nStatus, 404);
    for (const CRecordingSink* sink : {&gz, &moved, &missing})
        EXPECT_EQ(sink->end.result, CTransferEnd::Done);
    const auto headers = site.LastHeaders();
    EXPECT_EQ(headers.find("User-Agent")->second, "HTTPConnect");
    EXPECT_EQ(headers.find("Accept")->second, "*/*");
}

// The transfers go on while their owner is busy elsewhere: with one connection, each
// answer comes in and the next request goes out without a call to Run; a body larger than
// the mailbox waits for the owner and arrives whole.
TEST_F(TransfersTest, TransfersGoOnWhileTheirOwnerIsBusy)
{
    std::atomic<int> nAsked = 0;
    const std::string big = Filler(3 * CTransfers::kMaxWaitingBytes);
    for (int i = 0; i < 4; ++i)
        site.Add("/page" + std::to_string(i), [&nAsked, i](int) {
            ++nAsked;
            return CAnswer{200, "page " + std::to_string(i), {}};
        });
    site.Add("/big", [&](int) {
        ++nAsked;
        return CAnswer{200, big, {{"Content-Type", "application/octet-stream"}}};  // not compressed
    });
    CTransfers transfers({1, 0, kQuick});
    std::vector<CRecordingSink> sinks(5);
    for (int i = 0; i < 4; ++i)
        transfers.Add(At(site.Url("/page" + std::to_string(i))), sinks[static_cast<size_t>(i)]);
    transfers.Add(At(site.Url("/big")), sinks[4]);
    for (const auto until = Clock::now() + 10s; nAsked < 5 && Clock::now() < until;)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(nAsked, 5);
    std::this_thread::sleep_for(200ms);  // the big body fills the mailbox meanwhile
    ASSERT_TRUE(RunUntilDone(transfers));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sinks[static_cast<size_t>(i)].body, "page " + std::to_string(i));
    EXPECT_TRUE(sinks[4].body == big) << sinks[4].body.size() << " bytes of " << big.size();
    for (const CRecordingSink& sink : sinks)
        EXPECT_EQ(sink.end.result, CTransferEnd::Done);
}

TEST_F(TransfersTest, FailuresAreRetriedAsTheyDeserve)
{
    auto failTwice = [](int status) {
        return [status](int nCall) { return nCall <= 2 ? CAnswer{status, "busy", {}} : CAnswer{200, "fine", {}}; };
    };
    site.Add("/502", failTwice(502));
    site.Add("/504-always", CAnswer{504, "gateway", {}});
    site.Add("/reset", [](int nCall) {
        CAnswer answer{200, std::string(100000, 'r'), {}};
        if (nCall == 1)
            answer.nCutAfter = 50000;
        return answer;
    });
    auto later = [](const char* seconds) {
        return [seconds](int nCall) {
            return nCall == 1 ? CAnswer{429, "", {{"Retry-After", seconds}}} : CAnswer{200, "now", {}};
        };
    };
    site.Add("/later", later("1"));
    site.Add("/an-hour-later", later("3600"));
    site.Add("/429-plain", CAnswer{429, "", {}});

    CTransferTimes times = kQuick;
    times.maxRetryAfter = 1500ms;
    CTransfers transfers({4, 0, times});
    CRecordingSink s502, s504, reset, soon, capped, plain, refused;
    transfers.Add(At(site.Url("/502")), s502);
    transfers.Add(At(site.Url("/504-always")), s504);
    transfers.Add(At(site.Url("/reset")), reset);
    transfers.Add(At(site.Url("/later")), soon);
    transfers.Add(At(site.Url("/an-hour-later")), capped);
    transfers.Add(At(site.Url("/429-plain")), plain);
    transfers.Add(At("http://127.0.0.1:1/x"), refused);
    const auto start = Clock::now();
    ASSERT_TRUE(RunUntilDone(transfers));

    EXPECT_EQ(s502.body, "fine");
    EXPECT_EQ(s502.nRetries, 2);
    EXPECT_EQ(s504.answer.nStatus, 504);  // after two more tries, the answer counts
    EXPECT_EQ(s504.nRetries, 2);
    EXPECT_EQ(reset.body, std::string(100000, 'r'));
    EXPECT_EQ(reset.nRetries, 1);
    EXPECT_EQ(soon.body, "now");
    EXPECT_GE(Clock::now() - start, 1s);  // Retry-After was waited for
    EXPECT_EQ(capped.body, "now");        // an hour was not
    EXPECT_EQ(plain.answer.nStatus, 429);
    EXPECT_EQ(plain.nRetries, 0);
    EXPECT_EQ(refused.end.result, CTransferEnd::Failed);
    EXPECT_EQ(refused.end.strReason, "refused");
}

TEST_F(TransfersTest, ConnectionsAndDelaysAreKept)
{
    for (int i = 0; i < 8; ++i)
        site.Add("/slow" + std::to_string(i), CAnswer{200, "s", {}, std::string::npos, 0, 100});
    CTransfers transfers({3, 0, kQuick});
    std::vector<CRecordingSink> sinks(8);
    for (int i = 0; i < 8; ++i)
        transfers.Add(At(site.Url("/slow" + std::to_string(i))), sinks[static_cast<size_t>(i)]);
    ASSERT_TRUE(RunUntilDone(transfers));
    EXPECT_EQ(site.MostAtOnce(), 3);

    // With a delay, requests to one server reach it that far apart.
    std::mutex mutex;
    std::vector<Clock::time_point> arrivals;
    site.Add("/timed", [&](int) {
        std::lock_guard lock(mutex);
        arrivals.push_back(Clock::now());
        return CAnswer{200, "t", {}};
    });
    CTransfers polite({3, 300, kQuick});
    std::vector<CRecordingSink> timed(3);
    for (CRecordingSink& sink : timed)
        polite.Add(At(site.Url("/timed")), sink);
    ASSERT_TRUE(RunUntilDone(polite));
    ASSERT_EQ(arrivals.size(), 3u);
    EXPECT_GE(arrivals[1] - arrivals[0], 200ms);  // 300 ms, less what the first connection took
    EXPECT_GE(arrivals[2] - arrivals[1], 200ms);
}

// Many connections are shared by two threads of transfers once a server has answered
// over HTTP/1: one server gets them all at once, and two servers together never more.
TEST_F(TransfersTest, ManyConnectionsAreSharedAndNeverExceeded)
{
    CTestSite second{"127.0.0.2"};
    std::mutex mutex;
    std::vector<Clock::time_point> arrivals;
    constexpr auto kWait = 100ms;
    for (CTestSite* server : {&site, &second})
        server->Add("/slow", [&](int) {
            std::lock_guard lock(mutex);
            arrivals.push_back(Clock::now());
            return CAnswer{200, "s", {}, std::string::npos, 0, static_cast<int>(kWait.count())};
        });
    CTransfers transfers({4, 0, kQuick});
    auto fetch = [&](const std::vector<CTestSite*>& servers, int nTimes) {
        std::deque<CRecordingSink> sinks;
        for (CTestSite* server : servers)
            for (int i = 0; i < nTimes; ++i)
                transfers.Add(At(server->Url("/slow")), sinks.emplace_back());
        ASSERT_TRUE(RunUntilDone(transfers));
        for (const CRecordingSink& sink : sinks)
            EXPECT_EQ(sink.end.result, CTransferEnd::Done);
    };
    fetch({&site, &second}, 1);  // each server's first answer tells how it speaks
    fetch({&site}, 16);
    EXPECT_EQ(site.MostAtOnce(), 4);

    // Requests that arrive less than an answer's wait apart are on connections of their
    // own, each a transfer under way.
    arrivals.clear();
    fetch({&site, &second}, 12);
    std::sort(arrivals.begin(), arrivals.end());
    size_t nMostAtOnce = 0;
    for (size_t i = 0, first = 0; i < arrivals.size(); ++i) {
        while (arrivals[i] - arrivals[first] >= kWait)
            ++first;
        nMostAtOnce = std::max(nMostAtOnce, i - first + 1);
    }
    EXPECT_EQ(nMostAtOnce, 4u);
}

TEST_F(TransfersTest, StopAllEndsATransferInTheMiddleOfItsBody)
{
    site.Add("/trickle", CAnswer{200, std::string(100, 't'), {}, std::string::npos, 500});
    CTransfers transfers({4, 0, kQuick});
    CRecordingSink sink, queued;
    transfers.Add(At(site.Url("/trickle")), sink);
    std::thread stopper([&] {
        std::this_thread::sleep_for(300ms);
        transfers.Wake();
    });
    // Wake makes Run return although the transfer goes on.
    ASSERT_TRUE(transfers.Run(Clock::now() + 30s));
    while (sink.body.empty())
        ASSERT_TRUE(transfers.Run(Clock::now() + 100ms));
    stopper.join();
    transfers.StopAll();
    EXPECT_TRUE(sink.bEnded);
    EXPECT_EQ(sink.end.result, CTransferEnd::Stopped);
    EXPECT_LT(sink.body.size(), 100u);
    EXPECT_EQ(transfers.Count(), 0u);

    // Also while the transfers wait for room: a body larger than the mailbox and an
    // owner that never ran. Nothing of it reaches the sink.
    site.Add("/big", CAnswer{200, std::string(3 * CTransfers::kMaxWaitingBytes, 'b'),
                             {{"Content-Type", "application/octet-stream"}}});
    CTransfers blocked({1, 0, kQuick});
    CRecordingSink big;
    blocked.Add(At(site.Url("/big")), big);
    std::this_thread::sleep_for(500ms);
    blocked.StopAll();
    EXPECT_EQ(big.end.result, CTransferEnd::Stopped);
    EXPECT_TRUE(big.body.empty());
    EXPECT_EQ(blocked.Count(), 0u);
}

TEST_F(TransfersTest, StallsAndTimeLimitsEndTransfers)
{
    CRawServer raw("127.0.0.1");
    // One byte of a thousand, then silence.
    raw.Add("/idle", CRawAnswer{"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nG", "", 0, true});
    // Twenty bytes a second, for ever: slow, but no stall, even on a busy machine. The
    // first come with the head: libcurl measures the speed when a second of the clock
    // turns, and a first measure before any byte came would stand for a whole second.
    raw.Add("/trickle", CRawAnswer{"HTTP/1.1 200 OK\r\n\r\n# ", "# ", 100});
    CTransferTimes times = kQuick;
    times.stall = 1s;
    CTransfers transfers({4, 0, times});
    CRecordingSink idle, trickle;
    transfers.Add(At(raw.Url("/idle")), idle);
    transfers.Add(At(raw.Url("/trickle")), trickle, {.timeLimit = 2500ms});
    const auto start = Clock::now();
    ASSERT_TRUE(RunUntilDone(transfers));

    EXPECT_EQ(idle.end.result, CTransferEnd::Failed);
    EXPECT_EQ(idle.end.strReason, "stalled");
    EXPECT_EQ(idle.nRetries, 1);
    EXPECT_EQ(trickle.end.result, CTransferEnd::Failed);
    EXPECT_EQ(trickle.end.strReason, "time-out");
    EXPECT_EQ(trickle.nRetries, 0);
    EXPECT_FALSE(trickle.body.empty());
    const std::vector<std::string> requests = raw.Requests();
    EXPECT_EQ(requests.size(), 3u);  // /idle twice
    EXPECT_LT(Clock::now() - start, 10s);
}

// The request as it goes on the wire, compared whole but for the agent's line.
TEST_F(TransfersTest, TheRequestHeadIsExactlyThis)
{
    CRawServer raw("127.0.0.1");
    CTransfers transfers({4, 0, kQuick});
    CRecordingSink sink;
    transfers.Add(At(raw.Url("/d/page.htm?a=1")), sink);
    ASSERT_TRUE(RunUntilDone(transfers));
    const std::vector<std::string> requests = raw.Requests();
    ASSERT_EQ(requests.size(), 1u);
    std::string request = requests[0];
    const size_t agent = request.find("\r\nUser-Agent: HTTPConnect\r\n");
    ASSERT_NE(agent, std::string::npos);
    request.erase(agent, std::string_view("\r\nUser-Agent: HTTPConnect").size());
    EXPECT_EQ(request, "GET /d/page.htm?a=1 HTTP/1.1\r\n"
                       "Host: " + raw.Authority() + "\r\n"
                       "Accept-Encoding: deflate, gzip, br, zstd\r\n"
                       "Accept: */*\r\n"
                       "\r\n");
}

// Connections stay open between transfers: through answers whose bodies nobody wants and
// through quiet spells with one transfer at a time, each server sees at most as many
// connections as transfers may run.
TEST_F(TransfersTest, ConnectionsStayThroughUnwantedBodiesAndQuietSpells)
{
    CRawServer one("127.0.0.1"), two("127.0.0.2");
    auto answer = [](const char* status, size_t nBytes) {
        return "HTTP/1.1 " + std::string(status) + "\r\nContent-Length: " + std::to_string(nBytes) + "\r\n\r\n" +
               std::string(nBytes, 'b');
    };
    for (CRawServer* raw : {&one, &two}) {
        raw->Add("/page", answer("200 OK", 2000));
        raw->Add("/missing", answer("404 Not Found", 2000));
        raw->Add("/large", answer("200 OK", 50000));  // wanted only in part
    }
    CTransfers transfers({8, 0, kQuick});
    auto fetch = [&](const std::vector<std::string>& urls, int nTimes) {
        std::deque<CRecordingSink> sinks;
        for (int i = 0; i < nTimes; ++i)
            for (const std::string& url : urls) {
                sinks.emplace_back().nWanted = 1000;
                transfers.Add(At(url), sinks.back());
            }
        ASSERT_TRUE(RunUntilDone(transfers));
        for (const CRecordingSink& sink : sinks)
            EXPECT_EQ(sink.end.result, CTransferEnd::Done);
    };
    auto busy = [&] {
        for (CRawServer* raw : {&one, &two})
            fetch({raw->Url("/page"), raw->Url("/missing")}, 8);
    };
    busy();
    for (const char* path : {"/missing", "/large", "/page", "/missing", "/large"}) {
        fetch({one.Url(path)}, 1);
        fetch({two.Url(path)}, 1);
    }
    busy();
    EXPECT_LE(one.Accepted(), 8);
    EXPECT_LE(two.Accepted(), 8);

    // Beyond the bound, an unwanted body is cut: one that never ends, too.
    one.Add("/endless", CRawAnswer{"HTTP/1.1 404 Not Found\r\n\r\n", std::string(4096, 'x')});
    fetch({one.Url("/endless")}, 1);
}

}  // namespace
