/*
 * Finds the URLs inside srcset and refresh attribute values, as ranges of the given value.
 * SrcsetUrls skips separators, takes a URL up to white space, then skips its descriptors up to the
 * next comma outside parentheses. RefreshUrl checks the leading seconds and the separator after
 * them. It then skips an optional url= and an optional quote before trimming the URL. Small
 * helpers skip white space and match letters in either case.
 */
#include "HtmlValueUrls.h"

#include "AsciiText.h"

namespace {

size_t SkipSpace(std::string_view text, size_t p)
{
    while (p < text.size() && IsSpace(text[p]))
        ++p;
    return p;
}

// text[p] is the letter `lower` in either case.
bool HasLetterAt(std::string_view text, size_t p, char lower)
{
    return p < text.size() && AsciiLower(text[p]) == lower;
}

// Past the descriptors that follow a candidate's URL: up to and past the next comma
// outside parentheses.
size_t DescriptorsEnd(std::string_view srcset, size_t p)
{
    // A flag rather than a depth: the first ")" ends the parenthesised part.
    bool bInParentheses = false;
    for (; p < srcset.size(); ++p) {
        const char c = srcset[p];
        if (c == '(')
            bInParentheses = true;
        else if (c == ')')
            bInParentheses = false;
        else if (c == ',' && !bInParentheses)
            return p + 1;
    }
    return p;
}

// Past "url" (any case), white space, "=" and white space, when they stand at p.
std::optional<size_t> UrlEqualsEnd(std::string_view content, size_t p)
{
    if (!HasLetterAt(content, p, 'u') || !HasLetterAt(content, p + 1, 'r') || !HasLetterAt(content, p + 2, 'l'))
        return std::nullopt;
    p = SkipSpace(content, p + 3);
    if (p == content.size() || content[p] != '=')
        return std::nullopt;
    return SkipSpace(content, p + 1);
}

}  // namespace

std::vector<CTextRange> SrcsetUrls(std::string_view srcset)
{
    std::vector<CTextRange> urls;
    size_t p = 0;
    for (;;) {
        while (p < srcset.size() && (IsSpace(srcset[p]) || srcset[p] == ','))
            ++p;
        if (p == srcset.size())
            return urls;
        const size_t start = p;
        while (p < srcset.size() && !IsSpace(srcset[p]))
            ++p;
        size_t end = p;
        // end > start, since srcset[start] is neither space nor comma. For "a.png, b.png 2x" the
        // first run "a.png," ends in a comma, so end drops to 5 and there are no descriptors. The
        // next run "b.png" has its descriptors skipped to the end.
        if (srcset[end - 1] == ',') {
            // Commas that end the URL end the candidate too: it has no descriptors.
            while (srcset[end - 1] == ',')
                --end;
        } else {
            p = DescriptorsEnd(srcset, p);
        }
        urls.push_back({start, end});
    }
}

std::optional<CTextRange> RefreshUrl(std::string_view content)
{
    size_t p = SkipSpace(content, 0);
    const size_t seconds = p;
    while (p < content.size() && IsAsciiDigit(content[p]))
        ++p;
    // With no digit and no ".", nothing reads as seconds, so there is no URL; a value such as
    // ".5;url=x" is still accepted.
    if (p == seconds && (p == content.size() || content[p] != '.'))
        return std::nullopt;
    while (p < content.size() && (IsAsciiDigit(content[p]) || content[p] == '.'))
        ++p;
    // Seconds alone, as in "5", mean a plain reload.
    if (p == content.size())
        return std::nullopt;
    // "5x" names no URL: the seconds must be followed by ";", "," or white space.
    if (content[p] != ';' && content[p] != ',' && !IsSpace(content[p]))
        return std::nullopt;
    p = SkipSpace(content, p);
    if (p < content.size() && (content[p] == ';' || content[p] == ','))
        ++p;
    p = SkipSpace(content, p);
    if (p == content.size())
        return std::nullopt;

    size_t end = content.size();
    // Without "url=" the URL begins right here, as in "0; next.htm".
    p = UrlEqualsEnd(content, p).value_or(p);
    if (p < content.size() && (content[p] == '"' || content[p] == '\'')) {
        // With no closing quote, the quote is skipped and the URL runs to the end.
        const size_t close = content.find(content[p], p + 1);
        ++p;
        if (close != std::string_view::npos)
            end = close;
    }
    while (p < end && IsSpace(content[p]))
        ++p;
    while (end > p && IsSpace(content[end - 1]))
        --end;
    return CTextRange{p, end};
}
