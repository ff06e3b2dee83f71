// An answer's body framed by any head and cut anywhere: the payload, its end and a broken
// framing come out the same whether the body comes whole, in two pieces, or a byte at
// a time, and the payload is never longer than the body.
//
// Input: one byte that places the cut, then the head, "\r\n\r\n" and the body.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "BodyFraming.h"

namespace {

struct CResult {
    std::string payload;
    bool bEnded = false;
    bool bBroken = false;
    bool operator==(const CResult&) const = default;
};

template <class Feed>
CResult Frame(const CHttpHead& head, Feed feed)
{
    CBodyFraming framing(head);
    CResult result;
    feed([&](std::string_view bytes) {
        framing.Take(bytes, [&](std::string_view payload) { result.payload.append(payload); });
    });
    result.bEnded = framing.Ended();
    result.bBroken = framing.Broken();
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t end = text.find("\r\n\r\n");
    if (end == std::string_view::npos)
        return 0;
    const CHttpHead head = CHttpHead::Parse(text.substr(0, end + 4));
    const std::string_view body = text.substr(end + 4);
    const size_t cut = body.size() * data[0] / 255;

    const CResult whole = Frame(head, [&](auto take) { take(body); });
    const CResult halves = Frame(head, [&](auto take) {
        take(body.substr(0, cut));
        take(body.substr(cut));
    });
    const CResult bytes = Frame(head, [&](auto take) {
        for (size_t i = 0; i < body.size(); ++i)
            take(body.substr(i, 1));
    });
    if (!(whole == halves) || !(whole == bytes) || whole.payload.size() > body.size())
        std::abort();
    return 0;
}
