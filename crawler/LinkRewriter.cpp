#include "LinkRewriter.h"

#include "PageScanner.h"

std::optional<std::string> RewriteLink(std::string_view tag, size_t nPatternPos, std::string_view localName,
                                       std::string_view address)
{
    if (tag.size() < 2)
        return std::nullopt;
    std::string_view inner = tag.substr(1);  // the tag's ">" included

    // The pattern position, taken as an index into inner, lies one character past the
    // pattern's start: the search for "=" still finds the pattern's own.
    std::string_view value;
    size_t pos = nPatternPos;
    if (ExtractBetween(value, inner, pos, "=", " ") == std::string::npos) {
        pos = nPatternPos;
        if (ExtractBetween(value, inner, pos, "=", ">") == std::string::npos)
            return std::nullopt;
    }
    size_t equals = pos - 1;
    size_t valueEnd = equals + value.size() - 1;  // the blank or ">" that ended the value

    std::string out;
    out.reserve(tag.size() + localName.size() + address.size() + 16);
    out += '<';
    out += inner.substr(0, equals + 1);
    out += '"';
    out += localName;
    out += "\" OLDREF=\"";
    out += address;
    out += '"';
    // The rest of the tag follows a blank, its first ">" made a blank too.
    out += ' ';
    const size_t tail = out.size();
    out += inner.substr(valueEnd + 1);
    size_t close = out.find('>', tail);
    if (close != std::string::npos)
        out[close] = ' ';
    out += '>';
    return out;
}
