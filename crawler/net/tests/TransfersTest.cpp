#include "Transfers.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "TestSite.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Keeps what a transfer told.
struct CRecordingSink : CTransferSink {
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
        body.append(data);
        if (onBody)
            onBody();
        return true;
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

CAddress At(const std::string& url)
{
    return *CAddress::Parse(url);
}

void RunUntilDone(CTransfers& transfers)
{
    while (transfers.Count() > 0)
        transfers.Run(Clock::now() + 10s);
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
    CTransfers transfers({4, 0, 10});
    CRecordingSink gz, moved, missing;
    transfers.Add(At(site.Url("/gz")), gz);
    transfers.Add(At(site.Url("/old")), moved);
    transfers.Add(At(site.Url("/none")), missing);
    RunUntilDone(transfers);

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
    site.Add("/later", [](int nCall) {
        return nCall == 1 ? CAnswer{429, "", {{"Retry-After", "1"}}} : CAnswer{200, "now", {}};
    });
    site.Add("/429-plain", CAnswer{429, "", {}});

    CTransfers transfers({4, 0, 10});
    CRecordingSink s502, s504, reset, later, plain, refused;
    transfers.Add(At(site.Url("/502")), s502);
    transfers.Add(At(site.Url("/504-always")), s504);
    transfers.Add(At(site.Url("/reset")), reset);
    transfers.Add(At(site.Url("/later")), later);
    transfers.Add(At(site.Url("/429-plain")), plain);
    transfers.Add(At("http://127.0.0.1:1/x"), refused);
    const auto start = Clock::now();
    RunUntilDone(transfers);

    EXPECT_EQ(s502.body, "fine");
    EXPECT_EQ(s502.nRetries, 2);
    EXPECT_EQ(s504.answer.nStatus, 504);  // after two more tries, the answer counts
    EXPECT_EQ(s504.nRetries, 2);
    EXPECT_EQ(reset.body, std::string(100000, 'r'));
    EXPECT_EQ(reset.nRetries, 1);
    EXPECT_EQ(later.body, "now");
    EXPECT_GE(Clock::now() - start, 1s);  // Retry-After was waited for
    EXPECT_EQ(plain.answer.nStatus, 429);
    EXPECT_EQ(plain.nRetries, 0);
    EXPECT_EQ(refused.end.result, CTransferEnd::Failed);
    EXPECT_EQ(refused.end.strReason, "refused");
}

TEST_F(TransfersTest, ConnectionsAndDelaysAreKept)
{
    for (int i = 0; i < 8; ++i)
        site.Add("/slow" + std::to_string(i), CAnswer{200, "s", {}, std::string::npos, 0, 100});
    CTransfers transfers({3, 0, 10});
    std::vector<CRecordingSink> sinks(8);
    for (int i = 0; i < 8; ++i)
        transfers.Add(At(site.Url("/slow" + std::to_string(i))), sinks[static_cast<size_t>(i)]);
    RunUntilDone(transfers);
    EXPECT_EQ(site.MostAtOnce(), 3);

    // With a delay, requests to one server reach it that far apart.
    std::mutex mutex;
    std::vector<Clock::time_point> arrivals;
    site.Add("/timed", [&](int) {
        std::lock_guard lock(mutex);
        arrivals.push_back(Clock::now());
        return CAnswer{200, "t", {}};
    });
    CTransfers polite({3, 300, 10});
    std::vector<CRecordingSink> timed(3);
    for (CRecordingSink& sink : timed)
        polite.Add(At(site.Url("/timed")), sink);
    RunUntilDone(polite);
    ASSERT_EQ(arrivals.size(), 3u);
    EXPECT_GE(arrivals[1] - arrivals[0], 200ms);  // 300 ms, less what the first connection took
    EXPECT_GE(arrivals[2] - arrivals[1], 200ms);
}

TEST_F(TransfersTest, StopAllEndsATransferInTheMiddleOfItsBody)
{
    site.Add("/trickle", CAnswer{200, std::string(100, 't'), {}, std::string::npos, 500});
    CTransfers transfers({4, 0, 10});
    CRecordingSink sink, queued;
    transfers.Add(At(site.Url("/trickle")), sink);
    std::thread stopper([&] {
        std::this_thread::sleep_for(300ms);
        transfers.Wake();
    });
    // Wake makes Run return although the transfer goes on.
    transfers.Run(Clock::now() + 30s);
    while (sink.body.empty())
        transfers.Run(Clock::now() + 30s);
    stopper.join();
    transfers.StopAll();
    EXPECT_TRUE(sink.bEnded);
    EXPECT_EQ(sink.end.result, CTransferEnd::Stopped);
    EXPECT_LT(sink.body.size(), 100u);
    EXPECT_EQ(transfers.Count(), 0u);
}

}  // namespace
