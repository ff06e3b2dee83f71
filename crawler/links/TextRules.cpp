#include "TextRules.h"

char UpperCase(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperCase(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        c = UpperCase(c);
    return upper;
}

size_t FindNoCase(std::string_view text, std::string_view needle, size_t from)
{
    constexpr size_t npos = std::string_view::npos;
    if (needle.empty())
        return from <= text.size() ? from : npos;
    // A search for the first character, in either case, finds the candidates.
    const char lower = static_cast<char>(UpperCase(needle[0]) - 'A' + 'a');
    const bool bLetter = UpperCase(needle[0]) >= 'A' && UpperCase(needle[0]) <= 'Z';
    const std::string firsts = bLetter ? std::string{UpperCase(needle[0]), lower} : std::string(1, needle[0]);
    for (size_t at = text.find_first_of(firsts, from); at != npos; at = text.find_first_of(firsts, at + 1)) {
        if (text.size() - at < needle.size())
            return npos;
        size_t n = 1;
        while (n < needle.size() && UpperCase(text[at + n]) == UpperCase(needle[n]))
            ++n;
        if (n == needle.size())
            return at;
    }
    return npos;
}

std::string LastComponent(std::string_view text)
{
    size_t last = text.rfind('/');
    return std::string(last == std::string_view::npos ? text : text.substr(last + 1));
}

void StripTrailing(std::string& text, char c)
{
    if (!text.empty() && text.back() == c)
        text.pop_back();
}
