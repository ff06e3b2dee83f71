#include "CssScanner.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "AsciiText.h"
#include "Utf8.h"

namespace {

constexpr size_t npos = std::string_view::npos;

bool IsNewline(char c)
{
    return c == '\n' || c == '\r' || c == '\f';
}

// After a line break at text[at]: CR LF counts as one.
size_t NewlineEnd(std::string_view text, size_t at)
{
    return text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? at + 2 : at + 1;
}

// What a character may begin, looked up: most of a sheet is names and blanks.
enum : uint8_t {
    kNameChar = 1,  // part of an identifier, a keyword, a number or a unit
    kStarts = 2,    // may begin a comment, a string, an at-rule, a hash or an escape
};

constexpr std::array<uint8_t, 256> kRoles = [] {
    std::array<uint8_t, 256> roles{};
    for (int c = 0; c < 256; ++c)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c >= 0x80)
            roles[static_cast<size_t>(c)] = kNameChar;
    for (char c : std::string_view("/\"'@#\\"))
        roles[static_cast<unsigned char>(c)] = kStarts;
    return roles;
}();

uint8_t RoleOf(char c)
{
    return kRoles[static_cast<unsigned char>(c)];
}

bool IsNameChar(char c)
{
    return RoleOf(c) == kNameChar;
}

bool IsNonPrintable(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x08 || u == 0x0B || (u >= 0x0E && u <= 0x1F) || u == 0x7F;
}

// A backslash starts an escape unless a line break or the end follows it.
bool IsEscape(std::string_view css, size_t at)
{
    return css[at] == '\\' && at + 1 < css.size() && !IsNewline(css[at + 1]);
}

// Where the escape at css[at] ends: one character, or up to six hex digits and one
// white space.
size_t EscapeEnd(std::string_view css, size_t at)
{
    size_t p = at + 1;
    if (!IsHexDigit(css[p]))
        return p + 1;
    const size_t digitsEnd = std::min(css.size(), p + 6);
    while (p < digitsEnd && IsHexDigit(css[p]))
        ++p;
    return p < css.size() && IsSpace(css[p]) ? NewlineEnd(css, p) : p;
}

// The text of a string or an unquoted URL with its escapes decoded; an escaped line
// break (possible in strings only) continues the string.
std::string Unescape(std::string_view raw)
{
    std::string out;
    out.reserve(raw.size());
    for (size_t p = 0; p < raw.size();) {
        if (raw[p] != '\\') {
            out += raw[p++];
        } else if (p + 1 == raw.size()) {
            ++p;
        } else if (IsNewline(raw[p + 1])) {
            p = NewlineEnd(raw, p + 1);
        } else if (IsHexDigit(raw[p + 1])) {
            const size_t end = EscapeEnd(raw, p);
            char32_t code = 0;
            for (++p; p < end && IsHexDigit(raw[p]); ++p)
                code = code * 16 + static_cast<char32_t>(IsAsciiDigit(raw[p]) ? raw[p] - '0' : AsciiLower(raw[p]) - 'a' + 10);
            AppendUtf8(out, code);
            p = end;
        } else {
            out += raw[p + 1];
            p += 2;
        }
    }
    return out;
}

enum class StringEnd { Closed, LineBreak, TextEnd };

// The string whose quote stands at css[at]. end: past its closing quote, or at the line
// break that cuts it short.
StringEnd SkipString(std::string_view css, size_t at, size_t& end)
{
    const char quote = css[at];
    size_t p = at + 1;
    while (p < css.size()) {
        const char c = css[p];
        if (c == quote) {
            end = p + 1;
            return StringEnd::Closed;
        }
        if (IsNewline(c)) {
            end = p;
            return StringEnd::LineBreak;
        }
        if (c != '\\')
            ++p;
        else if (p + 1 == css.size())
            break;
        else
            p = IsNewline(css[p + 1]) ? NewlineEnd(css, p + 1) : EscapeEnd(css, p);
    }
    end = css.size();
    return StringEnd::TextEnd;
}

// A name as CSS reads identifiers, keywords and units: from `at` up to its end.
size_t NameEnd(std::string_view css, size_t at)
{
    while (at < css.size()) {
        if (IsNameChar(css[at]))
            ++at;
        else if (IsEscape(css, at))
            at = EscapeEnd(css, at);
        else
            break;
    }
    return at;
}

// True when the name as written is `lower` once its escapes are decoded.
bool IsName(std::string_view written, std::string_view lower)
{
    if (written.find('\\') == std::string_view::npos)
        return EqualsNoCase(written, lower);
    return EqualsNoCase(Unescape(written), lower);
}

class CCssScan {
public:
    CCssScan(std::string_view css, size_t offset, CFoundLinks& links)
        : m_css(css), m_offset(offset), m_links(links)
    {
    }

    void Run()
    {
        for (size_t p = 0; p != npos;) {
            while (p < m_css.size() && RoleOf(m_css[p]) == 0)
                ++p;
            if (p == m_css.size())
                return;
            p = Next(p);
        }
    }

private:
    // Reads what begins at p; gives where reading goes on, npos when the sheet ends
    // inside a comment, string or url().
    size_t Next(size_t p)
    {
        const char c = m_css[p];
        if (c == '/' && p + 1 < m_css.size() && m_css[p + 1] == '*') {
            const size_t end = m_css.find("*/", p + 2);
            return end == npos ? npos : end + 2;
        }
        if (c == '"' || c == '\'') {
            size_t end = 0;
            return SkipString(m_css, p, end) == StringEnd::TextEnd ? npos : end;
        }
        if (c == '@') {
            const size_t end = NameEnd(m_css, p + 1);
            return IsName(m_css.substr(p + 1, end - p - 1), "import") ? Import(end) : std::max(end, p + 1);
        }
        if (c == '#')
            return NameEnd(m_css, p + 1);  // "#url(" is a colour or an id, not a URL
        if (IsNameChar(c) || IsEscape(m_css, p)) {
            const size_t end = NameEnd(m_css, p);
            const bool bUrl = IsName(m_css.substr(p, end - p), "url") && end < m_css.size() && m_css[end] == '(';
            return bUrl ? Url(end + 1) : end;
        }
        return p + 1;
    }

    // A quoted value whose quote stands at p, as url("...") and @import "..." hold it.
    size_t QuotedLink(size_t p)
    {
        size_t end = 0;
        switch (SkipString(m_css, p, end)) {
        case StringEnd::Closed:
            Add(p + 1, end - 1);
            return end;
        case StringEnd::LineBreak:
            return end;  // a string cut short is no link
        case StringEnd::TextEnd:
            break;
        }
        return npos;
    }

    // After "url(".
    size_t Url(size_t p)
    {
        while (p < m_css.size() && IsSpace(m_css[p]))
            ++p;
        if (p == m_css.size())
            return npos;
        if (m_css[p] == '"' || m_css[p] == '\'')
            return QuotedLink(p);
        const size_t start = p;
        while (p < m_css.size()) {
            const char c = m_css[p];
            if (c == ')') {
                Add(start, p);
                return p + 1;
            }
            if (IsSpace(c)) {
                const size_t end = p;
                while (p < m_css.size() && IsSpace(m_css[p]))
                    ++p;
                if (p < m_css.size() && m_css[p] == ')') {
                    Add(start, end);
                    return p + 1;
                }
                return BadUrl(p);
            }
            if (c == '"' || c == '\'' || c == '(' || IsNonPrintable(c) || (c == '\\' && !IsEscape(m_css, p)))
                return BadUrl(p);
            p = c == '\\' ? EscapeEnd(m_css, p) : p + 1;
        }
        return npos;
    }

    // The rest of a url() that is no link, up to its ")".
    size_t BadUrl(size_t p)
    {
        while (p < m_css.size()) {
            if (m_css[p] == ')')
                return p + 1;
            p = IsEscape(m_css, p) ? EscapeEnd(m_css, p) : p + 1;
        }
        return npos;
    }

    // After "@import": a string is the link; url(...) is read as any other.
    size_t Import(size_t p)
    {
        size_t q = p;
        while (q < m_css.size()) {
            if (IsSpace(m_css[q])) {
                ++q;
            } else if (m_css.substr(q, 2) == "/*") {
                q = m_css.find("*/", q + 2);
                if (q == npos)
                    return npos;
                q += 2;
            } else {
                break;
            }
        }
        if (q < m_css.size() && (m_css[q] == '"' || m_css[q] == '\''))
            return QuotedLink(q);
        return q;
    }

    void Add(size_t start, size_t end)
    {
        const std::string_view written = m_css.substr(start, end - start);
        const CFoundLink link{static_cast<uint32_t>(m_offset + start), static_cast<uint32_t>(m_offset + end), 0,
                              LinkKind::StyleUrl, LinkRole::Requisite, LinkForm::InText, {}};
        if (written.find('\\') == npos) {
            const std::string_view value = TrimSpace(written);
            if (!IsDataUrl(value))
                m_links.Add(link, value);
            return;
        }
        const std::string unescaped = Unescape(written);
        const std::string_view value = TrimSpace(unescaped);
        if (!IsDataUrl(value))
            m_links.Add(link, value);
    }

    std::string_view m_css;
    size_t m_offset;
    CFoundLinks& m_links;
};

}  // namespace

void ScanCssInto(std::string_view sheet, size_t offset, CFoundLinks& links)
{
    CCssScan(sheet, offset, links).Run();
}

bool IsDataUrl(std::string_view url)
{
    return StartsWithNoCase(url, "data:");
}

CFoundLinks ScanCss(std::string_view sheet)
{
    CFoundLinks links(sheet);
    ScanCssInto(sheet, 0, links);
    return links;
}
