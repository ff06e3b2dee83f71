/*
 * Parses an HTTP answer head line by line. The first line gives the status. The header lines up to
 * the first empty one give Content-Length, Transfer-Encoding and Content-Type, and any other
 * header is ignored. Helpers pull out the three-digit status and the last listed transfer coding.
 */
#include "HttpHead.h"

#include <charconv>

#include "AsciiText.h"

namespace {

// "HTTP/1.1 200 OK", "HTTP/2 404": the status, or 0.
long StatusOf(std::string_view line)
{
    if (!line.starts_with("HTTP/"))
        return 0;
    const size_t space = line.find(' ');
    if (space == std::string_view::npos)
        return 0;
    // Exactly three characters after the first space: "HTTP/1.1 200 OK" gives "200", while "HTTP/2
    // 20" gives "20", which fails the size check and yields 0.
    const std::string_view code = line.substr(space + 1, 3);
    long status = 0;
    auto [end, ec] = std::from_chars(code.data(), code.data() + code.size(), status);
    return ec == std::errc() && end == code.data() + code.size() && code.size() == 3 ? status : 0;
}

// The last coding of a Transfer-Encoding value ("gzip, chunked": chunked).
std::string_view LastCoding(std::string_view value)
{
    const size_t comma = value.rfind(',');
    return TrimSpace(comma == std::string_view::npos ? value : value.substr(comma + 1));
}

}  // namespace

CHttpHead CHttpHead::Parse(std::string_view head)
{
    CHttpHead parsed;
    bool bFirst = true;
    while (!head.empty()) {
        const size_t end = head.find('\n');
        std::string_view line = head.substr(0, end);
        // Without a final newline, the last line is the rest of the head and the loop ends after
        // it.
        head = end == std::string_view::npos ? std::string_view() : head.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (bFirst) {
            parsed.nStatus = StatusOf(line);
            bFirst = false;
            continue;
        }
        if (line.empty())
            break;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view name = TrimSpace(line.substr(0, colon));
        const std::string_view value = TrimSpace(line.substr(colon + 1));
        // Only the first valid Content-Length counts; a negative or non-numeric one leaves the
        // optional empty, so a later valid one can still be taken.
        if (EqualsNoCase(name, "content-length") && !parsed.nContentLength) {
            int64_t n = 0;
            auto [stop, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (ec == std::errc() && stop == value.data() + value.size() && n >= 0)
                parsed.nContentLength = n;
        } else if (EqualsNoCase(name, "transfer-encoding")) {
            parsed.bTransferCoded = true;
            // A repeated Transfer-Encoding header overwrites bChunked, so the last header's last
            // coding decides.
            parsed.bChunked = EqualsNoCase(LastCoding(value), "chunked");
        } else if (EqualsNoCase(name, "content-type") && parsed.strContentType.empty()) {
            parsed.strContentType = std::string(value);
        }
    }
    return parsed;
}
