#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What an archive needs of an HTTP answer's head, as received: the status, what says
// how the body is delimited, and its Content-Type.
struct CHttpHead {
    long nStatus = 0;  // 0: the first line is no status line
    std::optional<int64_t> nContentLength;
    bool bTransferCoded = false;  // a Transfer-Encoding: the body runs by its codings
    bool bChunked = false;        // ... whose last one is chunked
    std::string strContentType;

    // Lines end with CR LF or LF; the head may or may not end with its empty line.
    static CHttpHead Parse(std::string_view head);
};
