/*
 * Tests the pipe to the browser by playing the browser's end of two pipes. Bytes written in
 * arbitrary pieces must come out as whole JSON messages cut at each NUL, and what is sent must
 * arrive NUL-ended with non-UTF-8 text replaced. A hang-up or a message that is no JSON object
 * must end the connection with its reason, while messages parsed before it can still be taken.
 * TakeAll polls the pipe the way a caller would: wait, then take, until it has enough messages,
 * the pipe closes, or five seconds pass. The file also checks Base64 against the RFC 4648 test
 * vectors.
 */
#include "DevToolsPipe.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "Base64.h"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using Clock = std::chrono::steady_clock;

// The browser's side of the two pipes, played by the test.
struct PipeEnds {
    // The pipe object writes into toBrowser[1] and the test reads toBrowser[0]; the test writes
    // into fromBrowser[1] and the pipe reads fromBrowser[0].
    int toBrowser[2];
    int fromBrowser[2];
    PipeEnds()
    {
        EXPECT_EQ(pipe2(toBrowser, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(fromBrowser, O_CLOEXEC), 0);
        // Only the two ends handed to CDevToolsPipe are made non-blocking, so the test's own read
        // of toBrowser[0] blocks until bytes come.
        for (int fd : {toBrowser[1], fromBrowser[0]})
            fcntl(fd, F_SETFL, O_NONBLOCK);
    }
    // Skips an end that Hang() already closed and marked -1, so no descriptor is closed twice.
    ~PipeEnds()
    {
        for (int fd : {toBrowser[0], toBrowser[1], fromBrowser[0], fromBrowser[1]})
            if (fd >= 0)
                close(fd);
    }
    // A fatal gtest assertion in a void helper only returns from this helper; the test continues
    // and fails later on what is missing.
    void Say(std::string_view bytes) { ASSERT_EQ(write(fromBrowser[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    void Hang()
    {
        // Closing the write end makes the reader see end of file once the buffered bytes are read;
        // -1 tells the destructor it is already closed.
        close(fromBrowser[1]);
        fromBrowser[1] = -1;
    }
};

// May return fewer than nWanted messages (on close or after five seconds), so callers check the
// size themselves.
std::vector<nlohmann::json> TakeAll(CDevToolsPipe& pipe, size_t nWanted)
{
    std::vector<nlohmann::json> all;
    const auto giveUp = Clock::now() + 5s;
    while (all.size() < nWanted && pipe.Closed().empty() && Clock::now() < giveUp) {
        pipe.Wait(giveUp);
        for (auto& message : pipe.Take())
            all.push_back(std::move(message));
    }
    return all;
}

TEST(DevToolsPipe, MessagesAreCutAtEachNulWhereverTheReadsEnd)
{
    PipeEnds ends;
    std::atomic<int> nWakes{0};
    CDevToolsPipe pipe(ends.toBrowser[1], ends.fromBrowser[0]);
    pipe.SetWake([&] { ++nWakes; });
    // This message has no NUL yet: it is only complete once the next write begins with one, so the
    // reader must keep partial bytes across reads.
    ends.Say("{\"id\":1,\"result\":{}}");
    // The s suffix keeps the embedded NULs; a plain literal would stop at the first one. The third
    // message is split inside its key, "{\"id\"" here and ":2}" in the next write.
    ends.Say("\0{\"method\":\"a\"}\0{\"id\""s);
    ends.Say(":2}\0"s);
    const auto messages = TakeAll(pipe, 3);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0]["id"], 1);
    EXPECT_EQ(messages[1]["method"], "a");
    EXPECT_EQ(messages[2]["id"], 2);
    // The wake-up comes once the messages can be taken.
    for (const auto giveUp = Clock::now() + 5s; nWakes == 0 && Clock::now() < giveUp;)
        std::this_thread::sleep_for(1ms);
    // nWakes is atomic because the wake callback may run on a thread other than the test's.
    EXPECT_GE(nWakes, 1);
    EXPECT_EQ(pipe.Closed(), "");

    // What is sent arrives ended by a NUL; text that is not UTF-8 is sent replaced.
    pipe.Send({{"id", 7}, {"method", "m"}, {"params", {{"text", "caf\xe9"}}}});
    std::string sent;
    char buffer[256];
    const auto giveUp = Clock::now() + 5s;
    // A send may arrive over several reads, so reading goes on until the last byte is the ending
    // NUL.
    while ((sent.empty() || sent.back() != '\0') && Clock::now() < giveUp) {
        const ssize_t n = read(ends.toBrowser[0], buffer, sizeof buffer);
        if (n > 0)
            sent.append(buffer, static_cast<size_t>(n));
    }
    EXPECT_EQ(sent, "{\"id\":7,\"method\":\"m\",\"params\":{\"text\":\"caf\xef\xbf\xbd\"}}\0"s);
}

TEST(DevToolsPipe, TheConnectionEndsForGoodWithItsReason)
{
    // Cases: a valid message followed by a hang-up (one message kept), a message cut inside its
    // JSON, and valid JSON that is an array rather than an object.
    const struct {
        std::string bytes;
        bool bHang;
        const char* reason;
    } cases[] = {
        {"{\"id\":1}\0"s, true, "the browser closed the connection"},
        {"{\"id\":\0"s, false, "the browser sent a message that is no JSON object"},
        {"[1, 2]\0"s, false, "the browser sent a message that is no JSON object"},
    };
    for (const auto& c : cases) {
        PipeEnds ends;
        CDevToolsPipe pipe(ends.toBrowser[1], ends.fromBrowser[0]);
        ends.Say(c.bytes);
        if (c.bHang)
            ends.Hang();
        const auto giveUp = Clock::now() + 5s;
        while (pipe.Closed().empty() && Clock::now() < giveUp)
            pipe.Wait(giveUp);
        EXPECT_EQ(pipe.Closed(), c.reason) << c.bytes;
        // The messages before the end are still given.
        EXPECT_EQ(pipe.Take().size(), c.bHang ? 1u : 0u) << c.bytes;
    }
}

TEST(Base64, EncodesAsRfc4648)
{
    // The six RFC 4648 vectors cover every padding case (0, 1 and 2 leftover bytes); the last case
    // has a NUL and high bytes and uses the '/' and '+' characters of the alphabet.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},           {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\x00\xfe"s, "/wD+"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(Base64(bytes), text);
}

}  // namespace
