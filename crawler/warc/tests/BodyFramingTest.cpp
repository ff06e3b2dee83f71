/*
 * Tests that CBodyFraming takes the payload out of a body as its answer head frames it, and that
 * CHttpHead reads status, content type and length. Each body is fed in two pieces, split at every
 * position, so that no result may depend on where the bytes were split.
 */
#include "BodyFraming.h"

#include <gtest/gtest.h>

namespace {

struct CTaken {
    std::string payload;
    bool bEnded = false;
    bool bBroken = false;
};

// The body given in pieces cut at every position (and whole): the same payload each time.
std::vector<CTaken> TakeInEveryCut(const std::string& head, const std::string& body)
{
    std::vector<CTaken> results;
    // cut runs up to body.size() itself, so there are size + 1 splits, and the first and last of
    // them leave one piece empty.
    for (size_t cut = 0; cut <= body.size(); ++cut) {
        CBodyFraming framing(CHttpHead::Parse(head));
        CTaken taken;
        auto keep = [&taken](std::string_view bytes) { taken.payload.append(bytes); };
        // The same lambda keeps both pieces, so the payload is the two outputs joined.
        framing.Take(std::string_view(body).substr(0, cut), keep);
        framing.Take(std::string_view(body).substr(cut), keep);
        taken.bEnded = framing.Ended();
        taken.bBroken = framing.Broken();
        results.push_back(taken);
    }
    return results;
}

}  // namespace

TEST(BodyFraming, ThePayloadIsTheBodyWithoutItsChunkedFramingWhereverItIsCut)
{
    // Transfer-Encoding lists Chunked last, in mixed case, beside a Content-Length, and the cases
    // expect chunked framing with the length unused.
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, Chunked\r\nContent-Length: 3\r\n\r\n";
    struct Case {
        const char* name;
        std::string head, body, payload;
        bool bEnded, bBroken;
    } cases[] = {
        {"chunks, extensions, trailers", chunked,
         "5;ext=1\r\nhello\r\n1\r\n \r\nA \r\n0123456789\r\n0\r\nX-Trailer: t\r\n\r\n", "hello 0123456789", true,
         false},
        {"bare line feeds", chunked, "3\nabc\n0\n\n", "abc", true, false},
        {"not yet at the last chunk", chunked, "3\r\nabc\r\n", "abc", false, false},
        {"a chunk without its line end", chunked, "3\r\nabcX\r\n0\r\n\r\n", "abc", false, true},
        {"a size that is no number", chunked, "x\r\nabc\r\n", "", false, true},
        {"a size of more than 15 digits", chunked, "1000000000000000\r\n", "", false, true},
        {"a length", "HTTP/1.1 200 OK\r\ncontent-length: 4\r\n\r\n", "abcdEXTRA", "abcd", true, false},
        {"until the connection closes", "HTTP/1.0 200 OK\r\n\r\n", "abc", "abc", false, false},
        {"a coding other than chunked runs until the close",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nContent-Length: 1\r\n\r\n", "abc", "abc", false, false},
        {"no body after 204", "HTTP/1.1 204 No Content\r\n\r\n", "", "", true, false},
        {"no body after 304", "HTTP/2 304\r\ncontent-length: 10\r\n\r\n", "", "", true, false},
    };
    // Every split of every case must give the same payload, end and broken flags; the name marks
    // which case failed.
    for (const Case& c : cases) {
        for (const CTaken& taken : TakeInEveryCut(c.head, c.body)) {
            EXPECT_EQ(taken.payload, c.payload) << c.name;
            EXPECT_EQ(taken.bEnded, c.bEnded) << c.name;
            EXPECT_EQ(taken.bBroken, c.bBroken) << c.name;
        }
    }
}

TEST(BodyFraming, TheHeadGivesTheStatusAndTheContentType)
{
    // The text after the empty line is body, not a field, and a second Content-Type follows the
    // first.
    const CHttpHead head = CHttpHead::Parse("HTTP/1.1 404 Not Found\r\nContent-Type:  text/html; charset=x \r\n"
                                            "Content-Length: 12\r\nContent-Type: text/plain\r\n\r\nbody: no");
    EXPECT_EQ(head.nStatus, 404);
    // The first Content-Type is kept, trimmed of its outer spaces.
    EXPECT_EQ(head.strContentType, "text/html; charset=x");
    EXPECT_EQ(head.nContentLength, 12);
    // A request line is not a status line, so nStatus stays 0.
    EXPECT_EQ(CHttpHead::Parse("GET / HTTP/1.1\r\n\r\n").nStatus, 0);
    // A status line with no reason phrase and no ending empty line still gives its status.
    EXPECT_EQ(CHttpHead::Parse("HTTP/2 200\r\n").nStatus, 200);
}
