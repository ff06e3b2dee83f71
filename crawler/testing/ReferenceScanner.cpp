/*
 * Finds the links in an HTML page or CSS sheet and records each one's byte range, role, kind and
 * form in a CFoundLinks, and also gathers the page's visible text. CReferenceHtml walks the page
 * one character at a time through tokenizer states, and each start tag it completes goes to Links,
 * which matches attributes against kRows. Add then hands the decoded value to a plain URL,
 * SrcsetCandidates, RefreshUrlRange or CReferenceCss, mapping decoded positions back to raw page
 * positions. Style elements and style attributes go through CReferenceCss, script bodies through
 * ScriptDataEnd, and comment bodies are tokenized again with visible-text collection turned off.
 */
#include "ReferenceScanner.h"

#include "CharacterReferences.h"

namespace {

// The "not found" result that ScriptDataEnd and Comment return, and that Tokenize and
// RefreshUrlRange's callers test for.
constexpr size_t npos = std::string_view::npos;

// Vertical tab is not counted, so it is neither skipped nor trimmed anywhere in this scanner.
bool White(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool Letter(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool Digit(int c)
{
    return c >= '0' && c <= '9';
}

bool Hex(int c)
{
    return Digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// ASCII only: bytes outside A-Z, UTF-8 bytes included, pass through unchanged, so keyword
// comparisons ignore case only for ASCII letters.
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

std::string Lower(std::string_view text)
{
    std::string lower;
    for (char c : text)
        lower += Lower(c);
    return lower;
}

// Strips the whitespace set above from both ends; input that is all whitespace gives an empty
// string.
std::string Trim(std::string_view text)
{
    size_t from = 0, to = text.size();
    while (from < to && White(text[from]))
        ++from;
    while (to > from && White(text[to - 1]))
        --to;
    return std::string(text.substr(from, to - from));
}

// Compares the first five characters case-insensitively, so "DATA:x" matches; values shorter than
// five characters never match.
bool IsData(const std::string& value)
{
    return Lower(value.substr(0, 5)) == "data:";
}

// Encodes the code point as UTF-8. For example, 0xE9 gives more = 1, a lead byte 0xC0 | (0xE9 >>
// 6) = 0xC3, then 0x80 | (0xE9 & 0x3F) = 0xA9.
void AppendCodePoint(std::string& out, unsigned long code)
{
    // Zero, surrogates and values beyond Unicode all become U+FFFD, so the loop below never runs
    // for more than three continuation bytes.
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        code = 0xFFFD;
    if (code < 0x80) {
        out += static_cast<char>(code);
        return;
    }
    // Number of continuation bytes: 1 below 0x800, 2 below 0x10000, otherwise 3; it also indexes
    // the lead-byte prefix table.
    int more = code < 0x800 ? 1 : code < 0x10000 ? 2 : 3;
    const unsigned char lead[] = {0, 0xC0, 0xE0, 0xF0};
    out += static_cast<char>(lead[more] | (code >> (6 * more)));
    while (more-- > 0)
        out += static_cast<char>(0x80 | ((code >> (6 * more)) & 0x3F));
}

// Builds a link record with its positions narrowed to uint32_t; the link text is not stored here
// but passed separately to CFoundLinks::Add.
CFoundLink Found(size_t start, size_t end, LinkKind kind, LinkRole role, LinkForm form, size_t tagEnd)
{
    return {static_cast<uint32_t>(start), static_cast<uint32_t>(end), static_cast<uint32_t>(tagEnd), kind, role, form, {}};
}

// ---- CSS, one token after another ----

class CReferenceCss {
public:
    // The sheet may be a slice of a larger page; offset is added to every token position, so
    // recorded ranges point into the whole page rather than the slice.
    CReferenceCss(std::string_view css, size_t offset, CFoundLinks& links)
        : m_css(css), m_offset(offset), m_links(links)
    {
    }

    // Reads tokens until the input, an unterminated comment or an unterminated string or URL ends
    // the scan, and records url() values and strings that follow @import or url(.
    void Run()
    {
        // What the tokens before ask of the next string: @import and url( take it as a URL.
        bool bStringIsLink = false;
        for (;;) {
            // An unterminated comment hides everything after it, so scanning stops there.
            if (!ConsumeComments())
                return;
            if (m_at >= m_css.size())
                return;
            Token token = ConsumeToken();
            switch (token.type) {
            case Type::End:
                return;
            case Type::Whitespace:
                break;
            // An unquoted url(...) is complete in itself and is recorded at once.
            case Type::Url:
                Add(token);
                bStringIsLink = false;
                break;
            // Whitespace keeps the flag, so "@import  'a.css'" and "url( 'a.png')" both record the
            // string; any other token in between clears it.
            case Type::String:
                if (bStringIsLink)
                    Add(token);
                bStringIsLink = false;
                break;
            // A url( whose argument is quoted; the quoted string that follows is the link.
            case Type::UrlFunction:
            case Type::Import:
                bStringIsLink = true;
                break;
            case Type::Other:
                bStringIsLink = false;
                break;
            }
        }
    }

private:
    enum class Type { End, Whitespace, String, Url, UrlFunction, Import, Other };
    struct Token {
        Type type;
        std::string value;
        size_t start = 0;
        size_t end = 0;
    };

    // Returns -1 past the end and bytes as unsigned, so every non-ASCII byte (>= 0x80) counts as
    // an identifier character.
    int Peek(size_t k) const { return k < m_css.size() ? static_cast<unsigned char>(m_css[k]) : -1; }
    static bool Newline(int c) { return c == '\n' || c == '\r' || c == '\f'; }
    static bool IdentStart(int c) { return Letter(c) || c == '_' || c >= 0x80; }
    static bool IdentChar(int c) { return IdentStart(c) || Digit(c) || c == '-'; }
    // A backslash starts an escape only when a character follows and it is not a line break.
    bool ValidEscape(size_t k) const { return Peek(k) == '\\' && Peek(k + 1) != -1 && !Newline(Peek(k + 1)); }
    // A leading "-" starts an identifier when followed by an identifier start, a second "-" (as in
    // "--x") or an escape.
    bool WouldStartIdent(size_t k) const
    {
        if (Peek(k) == '-')
            return IdentStart(Peek(k + 1)) || Peek(k + 1) == '-' || ValidEscape(k + 1);
        return IdentStart(Peek(k)) || ValidEscape(k);
    }
    // Accepts forms such as "+5", "-.5", ".5" and "3"; a lone "." or "-" is not a number.
    bool StartsNumber(size_t k) const
    {
        if (Peek(k) == '+' || Peek(k) == '-')
            return Digit(Peek(k + 1)) || (Peek(k + 1) == '.' && Digit(Peek(k + 2)));
        if (Peek(k) == '.')
            return Digit(Peek(k + 1));
        return Digit(Peek(k));
    }
    // CRLF counts as one line break; any other single character advances by one, which is also how
    // ConsumeEscape skips one whitespace character.
    void SkipNewline()
    {
        m_at += Peek(m_at) == '\r' && Peek(m_at + 1) == '\n' ? 2 : 1;
    }

    // False when a comment runs to the end.
    bool ConsumeComments()
    {
        while (Peek(m_at) == '/' && Peek(m_at + 1) == '*') {
            size_t end = m_css.find("*/", m_at + 2);
            if (end == npos)
                return false;
            m_at = end + 2;
        }
        return true;
    }

    // After the backslash.
    void ConsumeEscape(std::string& out)
    {
        // A non-hex character stands for itself, so "\)" adds ')' to the output.
        if (!Hex(Peek(m_at))) {
            out += m_css[m_at++];
            return;
        }
        unsigned long code = 0;
        // Reads up to six hex digits; "\41 x" gives code 0x41, 'A', and the one whitespace after
        // the digits is swallowed.
        for (int n = 0; n < 6 && Hex(Peek(m_at)); ++n, ++m_at)
            code = code * 16 + static_cast<unsigned long>(Digit(Peek(m_at)) ? Peek(m_at) - '0' : Lower(m_css[m_at]) - 'a' + 10);
        if (White(Peek(m_at)))
            SkipNewline();
        AppendCodePoint(out, code);
    }

    // Collects identifier characters and decoded escapes until anything else appears; it can
    // return an empty name.
    std::string ConsumeName()
    {
        std::string name;
        for (;;) {
            if (IdentChar(Peek(m_at))) {
                name += m_css[m_at++];
            } else if (ValidEscape(m_at)) {
                ++m_at;
                ConsumeEscape(name);
            } else {
                return name;
            }
        }
    }

    // Separates only the token types the link scan needs; everything else is Other, and an
    // unrecognized character advances by exactly one so the loop always moves forward.
    Token ConsumeToken()
    {
        const int c = Peek(m_at);
        if (White(c)) {
            while (White(Peek(m_at)))
                ++m_at;
            // Positions are left zero for tokens that are never recorded.
            return {Type::Whitespace, "", 0, 0};
        }
        if (c == '"' || c == '\'')
            return ConsumeString(static_cast<char>(c));
        // Consuming the whole hash name keeps "#url(" from being read as a url function.
        if (c == '#' && (IdentChar(Peek(m_at + 1)) || ValidEscape(m_at + 1))) {
            ++m_at;
            ConsumeName();
            return {Type::Other, "", 0, 0};
        }
        // The number and any unit are taken together, so a dimension such as "2url(" does not
        // start a url function.
        if (StartsNumber(m_at)) {
            ConsumeNumber();
            if (WouldStartIdent(m_at))
                ConsumeName();
            return {Type::Other, "", 0, 0};
        }
        // Escapes are decoded before the comparison, so "@IMPORT" and "@\69mport" both count as
        // import.
        if (c == '@' && WouldStartIdent(m_at + 1)) {
            ++m_at;
            return {Lower(ConsumeName()) == "import" ? Type::Import : Type::Other, "", 0, 0};
        }
        if (WouldStartIdent(m_at))
            return ConsumeIdentLike();
        ++m_at;
        return {Type::Other, "", 0, 0};
    }

    // A fraction is taken only when a digit follows the dot, and an exponent only when a digit
    // follows 'e' (optionally after a sign); in "1em" the 'e' is left for the unit name.
    void ConsumeNumber()
    {
        if (Peek(m_at) == '+' || Peek(m_at) == '-')
            ++m_at;
        while (Digit(Peek(m_at)))
            ++m_at;
        if (Peek(m_at) == '.' && Digit(Peek(m_at + 1))) {
            ++m_at;
            while (Digit(Peek(m_at)))
                ++m_at;
        }
        const int sign = Peek(m_at + 1);
        if ((Peek(m_at) == 'e' || Peek(m_at) == 'E') &&
            (Digit(sign) || ((sign == '+' || sign == '-') && Digit(Peek(m_at + 2))))) {
            m_at += Digit(sign) ? 1 : 2;
            while (Digit(Peek(m_at)))
                ++m_at;
        }
    }

    Token ConsumeString(char quote)
    {
        // The range starts just after the opening quote and ends at the closing quote, so it
        // covers the raw inner text, while value holds the decoded text.
        Token token{Type::String, "", m_at + 1, 0};
        ++m_at;
        for (;;) {
            const int c = Peek(m_at);
            // An unterminated string runs to the end and yields End, which stops Run.
            if (c == -1)
                return {Type::End, "", 0, 0};
            if (c == quote) {
                token.end = m_at++;
                return token;
            }
            // The line break is not consumed, so it is read again as whitespace by the next call.
            if (Newline(c))
                return {Type::Other, "", 0, 0};  // a string cut short by a line break
            if (c == '\\') {
                ++m_at;
                // A backslash at the very end adds nothing; the next pass sees -1 and returns End.
                if (Peek(m_at) == -1)
                    continue;
                // An escaped line break continues the string and adds nothing to the value.
                if (Newline(Peek(m_at)))
                    SkipNewline();
                else
                    ConsumeEscape(token.value);
                continue;
            }
            token.value += m_css[m_at++];
        }
    }

    // Plain identifiers and functions other than url( are Other; the function name is compared
    // case-insensitively after escapes are decoded.
    Token ConsumeIdentLike()
    {
        const std::string name = ConsumeName();
        if (Peek(m_at) != '(')
            return {Type::Other, "", 0, 0};
        ++m_at;
        if (Lower(name) != "url")
            return {Type::Other, "", 0, 0};
        // Skips all but the last whitespace so the quote check can look one character past it; in
        // "url(  'a')" it stops on the second space, and next is the quote.
        while (White(Peek(m_at)) && White(Peek(m_at + 1)))
            ++m_at;
        const int next = White(Peek(m_at)) ? Peek(m_at + 1) : Peek(m_at);
        if (next == '"' || next == '\'')
            return {Type::UrlFunction, "", 0, 0};
        return ConsumeUrl();
    }

    // An unquoted URL runs from its first non-space character to ')' or to the first whitespace;
    // escapes are decoded into value.
    Token ConsumeUrl()
    {
        while (White(Peek(m_at)))
            ++m_at;
        Token token{Type::Url, "", m_at, 0};
        for (;;) {
            const int c = Peek(m_at);
            if (c == ')') {
                token.end = m_at++;
                return token;
            }
            if (c == -1)
                return {Type::End, "", 0, 0};
            // Whitespace may be followed only by more whitespace and ')'; "url(a b)" becomes a bad
            // URL and records nothing.
            if (White(c)) {
                token.end = m_at;
                while (White(Peek(m_at)))
                    ++m_at;
                if (Peek(m_at) == ')') {
                    ++m_at;
                    return token;
                }
                if (Peek(m_at) == -1)
                    return {Type::End, "", 0, 0};
                return ConsumeBadUrl();
            }
            // Quotes, '(' and non-printable control characters make the URL bad.
            if (c == '"' || c == '\'' || c == '(' || c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1F) || c == 0x7F)
                return ConsumeBadUrl();
            if (c == '\\') {
                if (!ValidEscape(m_at))
                    return ConsumeBadUrl();
                ++m_at;
                ConsumeEscape(token.value);
                continue;
            }
            token.value += m_css[m_at++];
        }
    }

    // Skips to the closing ')' while honoring escapes, so "\)" does not close it; the Other result
    // clears bStringIsLink in Run.
    Token ConsumeBadUrl()
    {
        for (;;) {
            const int c = Peek(m_at);
            if (c == -1)
                return {Type::End, "", 0, 0};
            if (c == ')') {
                ++m_at;
                return {Type::Other, "", 0, 0};
            }
            if (ValidEscape(m_at)) {
                ++m_at;
                std::string ignored;
                ConsumeEscape(ignored);
            } else {
                ++m_at;
            }
        }
    }

    // Records the trimmed value as a requisite style URL with tag end 0, leaving out data: URLs.
    void Add(const Token& token)
    {
        std::string value = Trim(token.value);
        if (!IsData(value))
            m_links.Add(Found(m_offset + token.start, m_offset + token.end, LinkKind::StyleUrl, LinkRole::Requisite,
                              LinkForm::InText, 0),
                        value);
    }

    // A view only: the text it points to must outlive the scanner.
    std::string_view m_css;
    size_t m_offset;
    CFoundLinks& m_links;
    // Read position within m_css, advanced by every Consume method.
    size_t m_at = 0;
};

// ---- srcset and refresh, step by step ----

std::vector<std::pair<size_t, size_t>> SrcsetCandidates(std::string_view s)
{
    // Returns the [start, end) range of each candidate URL in s. For "a.png 1x, b.png 2x" it gives
    // (0,5) and (10,15): the descriptor "1x" ends at the comma, and the next scan skips ", ".
    std::vector<std::pair<size_t, size_t>> urls;
    size_t pos = 0;
    for (;;) {
        while (pos < s.size() && (White(s[pos]) || s[pos] == ','))
            ++pos;
        if (pos >= s.size())
            return urls;
        const size_t start = pos;
        while (pos < s.size() && !White(s[pos]))
            ++pos;
        size_t end = pos;
        // A URL ending in commas loses those commas and has no descriptor; "a.png, b.png" gives
        // (0,5) and then goes straight to the next candidate.
        if (s[end - 1] == ',') {
            while (end > start && s[end - 1] == ',')
                --end;
            urls.push_back({start, end});
            continue;
        }
        urls.push_back({start, end});
        while (pos < s.size() && White(s[pos]))
            ++pos;
        // Reads the descriptor up to the comma that ends the candidate; commas inside parentheses
        // do not end it.
        enum { InDescriptor, InParens, AfterDescriptor } state = InDescriptor;
        bool bDone = false;
        while (!bDone && pos < s.size()) {
            const char c = s[pos];
            switch (state) {
            case InDescriptor:
                if (White(c))
                    state = AfterDescriptor;
                else if (c == ',')
                    bDone = true;
                else if (c == '(')
                    state = InParens;
                ++pos;
                break;
            case InParens:
                if (c == ')')
                    state = InDescriptor;
                ++pos;
                break;
            case AfterDescriptor:
                if (White(c))
                    ++pos;
                else
                    state = InDescriptor;
                break;
            }
        }
    }
}

// Finds the URL inside a refresh value. For "5; url='next.html'" the time ends at 1, the ';' is
// skipped, "url=" moves past the '=' to the quote at 7, and from = 8, to = 17. Returns false when
// the value has no time, no separator after the time, or nothing after the separator.
bool RefreshUrlRange(std::string_view input, size_t& from, size_t& to)
{
    size_t pos = 0;
    while (pos < input.size() && White(input[pos]))
        ++pos;
    const size_t time = pos;
    while (pos < input.size() && Digit(input[pos]))
        ++pos;
    // The time must start with a digit or '.', so ".5" is accepted and "x" is not.
    if (pos == time && (pos >= input.size() || input[pos] != '.'))
        return false;
    // Digits and dots are accepted in any mix, such as "1.2.3", without further checks.
    while (pos < input.size() && (Digit(input[pos]) || input[pos] == '.'))
        ++pos;
    // A time alone, such as "5", has no URL.
    if (pos >= input.size())
        return false;
    // Something like "5x" is rejected: the time must end at ';', ',' or whitespace.
    if (input[pos] != ';' && input[pos] != ',' && !White(input[pos]))
        return false;
    while (pos < input.size() && White(input[pos]))
        ++pos;
    if (pos < input.size() && (input[pos] == ';' || input[pos] == ','))
        ++pos;
    while (pos < input.size() && White(input[pos]))
        ++pos;
    if (pos >= input.size())
        return false;

    size_t urlStart = pos;
    size_t urlEnd = input.size();
    bool bSkipQuotes = true;
    // The "url" prefix counts only when '=' follows; otherwise the URL starts at the 'u', and
    // quotes are kept, as in "0; u.html".
    if (Lower(input[pos]) == 'u') {
        ++pos;
        if (pos < input.size() && Lower(input[pos]) == 'r' && pos + 1 < input.size() && Lower(input[pos + 1]) == 'l') {
            pos += 2;
            while (pos < input.size() && White(input[pos]))
                ++pos;
            if (pos < input.size() && input[pos] == '=') {
                ++pos;
                while (pos < input.size() && White(input[pos]))
                    ++pos;
            } else {
                bSkipQuotes = false;
            }
        } else {
            bSkipQuotes = false;
        }
    }
    if (bSkipQuotes) {
        urlStart = pos;
        // A quote is stripped only when it opens the URL; with no matching closing quote the URL
        // runs to the end of the input.
        if (pos < input.size() && (input[pos] == '"' || input[pos] == '\'')) {
            urlStart = pos + 1;
            for (size_t q = urlStart; q < input.size(); ++q)
                if (input[q] == input[pos]) {
                    urlEnd = q;
                    break;
                }
        }
    }
    // The range is trimmed, so "url = ' a '" gives just "a".
    while (urlStart < urlEnd && White(input[urlStart]))
        ++urlStart;
    while (urlEnd > urlStart && White(input[urlEnd - 1]))
        --urlEnd;
    from = urlStart;
    to = urlEnd;
    return true;
}

// ---- HTML, one state of the tokenizer after another ----

enum class Holds { Url, Srcset, Refresh, Css };

// One tag and attribute pair that can hold a link, with the role and kind recorded for it; kind is
// cast to LinkKind as it stands.
struct Row {
    const char* tag;  // "*": any tag
    // Compared with the lower-cased attribute name, after xlink:href has been renamed to href.
    const char* attribute;
    Holds holds;
    LinkRole role;
    int kind;
};

// The first matching row wins.
const Row kRows[] = {
    {"link", "href", Holds::Url, LinkRole::Page, 10},  // Requisite (kind 2) for the rel values below
    {"base", "href", Holds::Url, LinkRole::Base, 2},
    {"image", "href", Holds::Url, LinkRole::Requisite, 4},
    {"use", "href", Holds::Url, LinkRole::Requisite, 6},
    {"*", "href", Holds::Url, LinkRole::Page, 2},
    {"frame", "src", Holds::Url, LinkRole::Page, 3},
    {"iframe", "src", Holds::Url, LinkRole::Page, 3},
    {"img", "src", Holds::Url, LinkRole::Requisite, 4},
    {"input", "src", Holds::Url, LinkRole::Requisite, 4},
    {"*", "src", Holds::Url, LinkRole::Requisite, 6},
    {"img", "srcset", Holds::Srcset, LinkRole::Requisite, 4},
    {"source", "srcset", Holds::Srcset, LinkRole::Requisite, 4},
    {"*", "action", Holds::Url, LinkRole::Form, 1},
    {"*", "background", Holds::Url, LinkRole::Requisite, 5},
    {"video", "poster", Holds::Url, LinkRole::Requisite, 4},
    {"object", "data", Holds::Url, LinkRole::Requisite, 6},
    {"meta", "content", Holds::Refresh, LinkRole::Page, 8},  // with http-equiv=refresh
    {"*", "style", Holds::Css, LinkRole::Requisite, 9},
};

// Words in a link's rel value that make its href a Requisite of kind 2; compared with the
// lower-cased, whitespace-split words.
const char* const kRequisiteRels[] = {"stylesheet", "icon",          "apple-touch-icon", "apple-touch-icon-precomposed",
                                      "mask-icon",  "modulepreload", "preload",          "prefetch",
                                      "manifest"};

// valueStart and valueEnd cover the value with its quotes, while innerStart and innerEnd exclude
// them. For x="ab" with the quote at 5, these are 5, 10, 6 and 8 in field order; unquoted values
// have equal pairs.
struct RefAttribute {
    std::string name;  // lower case
    bool bHasValue = false;
    size_t valueStart = 0, valueEnd = 0, innerStart = 0, innerEnd = 0;
};

// gt is the position of the '>' that closed the tag and is stored as every link's tag end; end
// tags (bEnd) produce no links.
struct RefTag {
    std::string name;  // lower case
    bool bEnd = false;
    std::vector<RefAttribute> attributes;
    size_t gt = 0;
};

// The script states of the HTML tokenizer, one character at a time: where the end tag
// of a script whose content begins at `from` stands.
size_t ScriptDataEnd(std::string_view page, size_t from, size_t limit)
{
    // Follows the script data, escaped and double-escaped states, returning the position of the
    // '<' of the closing "</script" or npos when none appears before limit (exclusive).
    enum class S {
        Data,
        LessThan,
        EscapeStart,
        EscapeStartDash,
        Escaped,
        EscapedDash,
        EscapedDashDash,
        EscapedLessThan,
        DoubleEscapeStart,
        DoubleEscaped,
        DoubleEscapedDash,
        DoubleEscapedDashDash,
        DoubleEscapedLessThan,
        DoubleEscapeEnd,
    } state = S::Data;
    // Requires the character after "</script" to lie before limit and be whitespace, '/' or '>',
    // so "</scriptx" does not end the script.
    auto isEndTag = [&](size_t lt) {
        const size_t after = lt + 8;
        return after < limit && page[lt + 1] == '/' && Lower(page.substr(lt + 2, 6)) == "script" &&
               (White(page[after]) || page[after] == '/' || page[after] == '>');
    };
    // Holds the lower-cased tag name read after "<" or "</" in the escaped states, to tell whether
    // it is "script".
    std::string buffer;
    for (size_t i = from; i < limit; ++i) {
        const char c = page[i];
        switch (state) {
        case S::Data:
            if (c == '<')
                state = S::LessThan;
            break;
        // "<!" may begin "<!--", and "<<" keeps looking for a tag.
        case S::LessThan:
            if (c == '/' && isEndTag(i - 1))
                return i - 1;
            state = c == '!' ? S::EscapeStart : S::Data;
            if (c == '<')
                state = S::LessThan;
            break;
        case S::EscapeStart:
            state = c == '-' ? S::EscapeStartDash : S::Data;
            if (c == '<')
                state = S::LessThan;
            break;
        case S::EscapeStartDash:
            // "<!--" goes straight to the state after two dashes, so "<!-->" returns at once to
            // plain script data.
            state = c == '-' ? S::EscapedDashDash : S::Data;
            if (c == '<')
                state = S::LessThan;
            break;
        case S::Escaped:
        case S::EscapedDash:
        case S::EscapedDashDash:
            if (c == '<')
                state = S::EscapedLessThan;
            else if (c == '>' && state == S::EscapedDashDash)
                state = S::Data;
            else if (c == '-')
                state = state == S::Escaped ? S::EscapedDash : S::EscapedDashDash;
            else
                state = S::Escaped;
            break;
        // In escaped text, "<script" begins the double-escaped part, where "</script>" no longer
        // ends the script.
        case S::EscapedLessThan:
            if (c == '/' && isEndTag(i - 1))
                return i - 1;
            if (Letter(c)) {
                buffer = std::string(1, Lower(c));
                state = S::DoubleEscapeStart;
            } else {
                state = S::Escaped;
                // The character is read again in the new state.
                --i;
            }
            break;
        // Start follows "<" in escaped text, End follows "</" in double-escaped text. For
        // "<!--<script>x</script>", the first tag enters DoubleEscaped and the end tag returns to
        // Escaped, so only a later "</script" closes the script.
        case S::DoubleEscapeStart:
        case S::DoubleEscapeEnd:
            if (Letter(c)) {
                buffer += Lower(c);
            } else if (White(c) || c == '/' || c == '>') {
                if (buffer == "script")
                    state = state == S::DoubleEscapeStart ? S::DoubleEscaped : S::Escaped;
                else
                    state = state == S::DoubleEscapeStart ? S::Escaped : S::DoubleEscaped;
            } else {
                state = state == S::DoubleEscapeStart ? S::Escaped : S::DoubleEscaped;
                --i;
            }
            break;
        case S::DoubleEscaped:
        case S::DoubleEscapedDash:
        case S::DoubleEscapedDashDash:
            if (c == '<')
                state = S::DoubleEscapedLessThan;
            else if (c == '>' && state == S::DoubleEscapedDashDash)
                state = S::Data;
            else if (c == '-')
                state = state == S::DoubleEscaped ? S::DoubleEscapedDash : S::DoubleEscapedDashDash;
            else
                state = S::DoubleEscaped;
            break;
        // Only "</" can end the double-escaped part; any other character is read again as content.
        case S::DoubleEscapedLessThan:
            if (c == '/') {
                buffer.clear();
                state = S::DoubleEscapeEnd;
            } else {
                state = S::DoubleEscaped;
                --i;
            }
            break;
        }
    }
    return npos;
}

// Run tokenizes the whole page once, filling links and visible; the page must outlive the object,
// since only a view of it is kept.
class CReferenceHtml {
public:
    explicit CReferenceHtml(std::string_view page) : links(page), m_page(page) {}

    void Run() { Tokenize(0, m_page.size(), false); }

    // Public so the entry points can move the links out after Run.
    CFoundLinks links;
    // Text outside tags and comments, raw and not decoded, plus the raw contents of textarea and
    // title; script and style contents are left out.
    std::string visible;

private:
    enum class State {
        Data,
        TagOpen,
        EndTagOpen,
        TagName,
        BeforeAttributeName,
        AttributeName,
        AfterAttributeName,
        BeforeAttributeValue,
        ValueDoubleQuoted,
        ValueSingleQuoted,
        ValueUnquoted,
        AfterQuotedValue,
        Bogus,
        RawText,
    };

    // Returns the decoded value of the first attribute with this name, or "" when there is none,
    // so an absent attribute and an empty one look the same.
    std::string Value(const RefTag& tag, const std::string& name) const
    {
        for (const RefAttribute& attribute : tag.attributes)
            if (attribute.name == name)
                return DecodeCharacterReferences(m_page.substr(attribute.innerStart, attribute.innerEnd - attribute.innerStart));
        return "";
    }

    // Tokenizes [from, limit); Comment calls it again on comment bodies with bInComment set, so
    // tags there still record links but add no visible text.
    void Tokenize(size_t from, size_t limit, bool bInComment)
    {
        State state = State::Data;
        RefTag tag;
        size_t rawStart = 0;
        size_t i = from;
        // Only called in states entered after newAttribute, so the list is never empty when it
        // runs.
        auto attribute = [&tag]() -> RefAttribute& { return tag.attributes.back(); };
        auto newAttribute = [&](char c) {
            tag.attributes.emplace_back();
            attribute().name += Lower(c);
            state = State::AttributeName;
        };
        // Finishes the tag at i: end tags stop here, start tags record their links, and script,
        // style, textarea and title switch to raw text starting after '>'.
        auto emit = [&] {
            tag.gt = i;
            state = State::Data;
            if (tag.bEnd)
                return;
            Links(tag);
            if (tag.name == "script" || tag.name == "style" || tag.name == "textarea" || tag.name == "title") {
                state = State::RawText;
                rawStart = i + 1;
            }
        };
        // The extra pass at i == limit flushes whatever the last state still holds.
        for (; i <= limit; ++i) {
            if (i == limit) {
                // A style element left open is scanned up to limit.
                if (state == State::RawText && tag.name == "style")
                    CReferenceCss(m_page.substr(rawStart, limit - rawStart), rawStart, links).Run();
                if (state == State::RawText && (tag.name == "textarea" || tag.name == "title") && !bInComment)
                    visible += m_page.substr(rawStart, limit - rawStart);
                // A lone "<" or "</" at the end is kept as text.
                if ((state == State::TagOpen || state == State::EndTagOpen) && !bInComment)
                    visible += state == State::TagOpen ? "<" : "</";
                return;
            }
            const char c = m_page[i];
            switch (state) {
            case State::Data:
                if (c == '<')
                    state = State::TagOpen;
                else if (!bInComment)
                    visible += c;
                break;
            case State::TagOpen:
                if (Letter(c)) {
                    tag = RefTag{};
                    tag.name += Lower(c);
                    state = State::TagName;
                } else if (c == '/') {
                    state = State::EndTagOpen;
                } else if (c == '!' && m_page.substr(i, 3) == "!--" && bInComment) {
                    state = State::Data;  // comments do not nest
                } else if (c == '!' && m_page.substr(i, 3) == "!--") {
                    // Comment tokenizes the body and returns the position after "-->"; i is set
                    // one before it because the loop increments.
                    const size_t after = Comment(i - 1, limit);
                    // An unterminated comment takes the rest of the input.
                    if (after == npos)
                        return;
                    i = after - 1;
                    state = State::Data;
                } else if (c == '!' || c == '?') {
                    // Forms such as "<!DOCTYPE html>" and "<?xml?>" are skipped up to the next
                    // '>'.
                    state = State::Bogus;
                } else {
                    // In "a < b" the '<' is text, and the character after it is read again in
                    // Data.
                    if (!bInComment)
                        visible += '<';
                    state = State::Data;
                    --i;
                }
                break;
            case State::EndTagOpen:
                if (Letter(c)) {
                    tag = RefTag{};
                    tag.bEnd = true;
                    tag.name += Lower(c);
                    state = State::TagName;
                } else {
                    // "</>" is dropped, and "</3...>" is skipped up to the next '>'.
                    state = c == '>' ? State::Data : State::Bogus;
                }
                break;
            case State::TagName:
                // '/' goes to the attribute states, so "<br/>" and "<br>" end alike.
                if (White(c) || c == '/')
                    state = State::BeforeAttributeName;
                else if (c == '>')
                    emit();
                else
                    tag.name += Lower(c);
                break;
            case State::BeforeAttributeName:
                if (c == '>')
                    emit();
                else if (!White(c) && c != '/')
                    newAttribute(c);
                break;
            case State::AttributeName:
                // Reading the character again lets AfterAttributeName handle '/', '>' or
                // whitespace.
                if (White(c) || c == '/' || c == '>') {
                    state = State::AfterAttributeName;
                    --i;
                } else if (c == '=') {
                    state = State::BeforeAttributeValue;
                } else {
                    attribute().name += Lower(c);
                }
                break;
            case State::AfterAttributeName:
                if (c == '/')
                    state = State::BeforeAttributeName;
                else if (c == '=')
                    state = State::BeforeAttributeValue;
                else if (c == '>')
                    emit();
                else if (!White(c))
                    newAttribute(c);
                break;
            case State::BeforeAttributeValue:
                if (White(c))
                    break;
                attribute().bHasValue = true;
                attribute().valueStart = i;
                if (c == '"' || c == '\'') {
                    attribute().innerStart = i + 1;
                    state = c == '"' ? State::ValueDoubleQuoted : State::ValueSingleQuoted;
                } else if (c == '>') {
                    attribute().innerStart = attribute().innerEnd = attribute().valueEnd = i;
                    emit();
                } else {
                    attribute().innerStart = i;
                    state = State::ValueUnquoted;
                }
                break;
            case State::ValueDoubleQuoted:
            case State::ValueSingleQuoted:
                // Quoted values may hold '>' and line breaks; with no closing quote the tag is
                // never emitted.
                if (c == (state == State::ValueDoubleQuoted ? '"' : '\'')) {
                    attribute().innerEnd = i;
                    attribute().valueEnd = i + 1;
                    state = State::AfterQuotedValue;
                }
                break;
            case State::ValueUnquoted:
                // Unquoted values end at whitespace or '>', and quotes inside them are kept.
                if (White(c) || c == '>') {
                    attribute().innerEnd = attribute().valueEnd = i;
                    if (c == '>')
                        emit();
                    else
                        state = State::BeforeAttributeName;
                }
                break;
            case State::AfterQuotedValue:
                if (c == '>') {
                    emit();
                } else {
                    // In a="x"b, the 'b' is read again and starts a new attribute.
                    state = State::BeforeAttributeName;
                    if (!White(c) && c != '/')
                        --i;
                }
                break;
            case State::Bogus:
                if (c == '>')
                    state = State::Data;
                break;
            case State::RawText:
                // ScriptDataEnd finds the end tag; stepping back one lets Data read its '<' and
                // parse "</script>" as an end tag. With no end tag, the rest of the page is script
                // and tokenizing stops.
                if (tag.name == "script") {
                    i = ScriptDataEnd(m_page, i, limit);
                    if (i == npos)
                        return;
                    state = State::Data;
                    --i;
                } else if (IsEndTag(i, tag.name, limit)) {
                    if (tag.name == "style")
                        CReferenceCss(m_page.substr(rawStart, i - rawStart), rawStart, links).Run();
                    if ((tag.name == "textarea" || tag.name == "title") && !bInComment)
                        visible += m_page.substr(rawStart, i - rawStart);
                    state = State::Data;
                    --i;
                }
                break;
            }
        }
    }

    // True when "</" followed by name (case-insensitive) starts at i and the next character, which
    // must lie before limit, is whitespace, '/' or '>'.
    bool IsEndTag(size_t i, const std::string& name, size_t limit) const
    {
        const size_t after = i + 2 + name.size();
        return after < limit && m_page[i] == '<' && m_page[i + 1] == '/' &&
               Lower(m_page.substr(i + 2, name.size())) == name &&
               (White(m_page[after]) || m_page[after] == '/' || m_page[after] == '>');
    }

    // The comment whose "<" stands at lt: where the text goes on after it (npos: nowhere).
    size_t Comment(size_t lt, size_t limit)
    {
        // The body starts after "<!--"; "<!-->" and "<!--->" close at once and have no body.
        const size_t body = lt + 4;
        if (body < limit && m_page[body] == '>')
            return body + 1;
        if (body + 1 < limit && m_page[body] == '-' && m_page[body + 1] == '>')
            return body + 2;
        // The first "-->" ends the comment; the body is tokenized, so links written inside
        // comments are still recorded.
        for (size_t end = body; end + 3 <= limit; ++end)
            if (m_page.substr(end, 3) == "-->") {
                Tokenize(body, end, true);
                return end + 3;
            }
        // With no "-->", the body runs to limit and npos tells Tokenize to stop.
        Tokenize(body, limit, true);
        return npos;
    }

    // For each attribute that has '=', the first row matching both attribute and tag decides;
    // attributes with no value are skipped, and repeated attributes are each checked.
    void Links(const RefTag& tag)
    {
        for (const RefAttribute& attribute : tag.attributes) {
            if (!attribute.bHasValue)
                continue;
            const std::string name = attribute.name == "xlink:href" ? "href" : attribute.name;
            for (const Row& row : kRows) {
                if (name != row.attribute || (std::string(row.tag) != "*" && tag.name != row.tag))
                    continue;
                LinkRole role = row.role;
                int kind = row.kind;
                // Only the link/href row reaches this, because no other row has tag "link" or a
                // "*" row with href matching first.
                if (tag.name == "link" && name == "href" && HasRequisiteRel(tag)) {
                    role = LinkRole::Requisite;
                    kind = 2;
                }
                // A meta content counts only when http-equiv, trimmed and lower-cased, is
                // "refresh"; break also stops any later row from matching.
                if (row.holds == Holds::Refresh && Lower(Trim(Value(tag, "http-equiv"))) != "refresh")
                    break;
                Add(tag, attribute, row.holds, role, kind);
                break;
            }
        }
    }

    bool HasRequisiteRel(const RefTag& tag) const
    {
        // The added space ends the last word, so "Stylesheet" alone still matches after
        // lower-casing.
        const std::string rel = Lower(Value(tag, "rel")) + " ";
        std::string word;
        for (char c : rel) {
            if (!White(c)) {
                word += c;
                continue;
            }
            for (const char* requisite : kRequisiteRels)
                if (word == requisite)
                    return true;
            word.clear();
        }
        return false;
    }

    // Decodes character references in the value, then maps each position in the decoded text back
    // to the raw page with RawPosition plus innerStart.
    void Add(const RefTag& tag, const RefAttribute& attribute, Holds holds, LinkRole role, int kind)
    {
        const std::string_view inner = m_page.substr(attribute.innerStart, attribute.innerEnd - attribute.innerStart);
        const CDecodedText decoded(inner);
        const std::string_view text = decoded.Text();
        auto inText = [&](size_t from, size_t to) {
            std::string value = Trim(text.substr(from, to - from));
            if (!IsData(value))
                links.Add(Found(attribute.innerStart + decoded.RawPosition(from),
                                attribute.innerStart + decoded.RawPosition(to), static_cast<LinkKind>(kind), role,
                                LinkForm::InText, tag.gt),
                          value);
        };
        switch (holds) {
        case Holds::Url: {
            // A plain URL is recorded over the whole value, quotes included, in Attribute form; an
            // empty value is still recorded because it is not a data: URL.
            std::string value = Trim(text);
            if (!IsData(value))
                links.Add(Found(attribute.valueStart, attribute.valueEnd, static_cast<LinkKind>(kind), role,
                                LinkForm::Attribute, tag.gt),
                          value);
            break;
        }
        case Holds::Srcset:
            for (auto [from, to] : SrcsetCandidates(text))
                inText(from, to);
            break;
        case Holds::Refresh: {
            size_t from = 0, to = 0;
            if (RefreshUrlRange(text, from, to))
                inText(from, to);
            break;
        }
        case Holds::Css: {
            // The style attribute's CSS is scanned in decoded form with offset 0, and its
            // positions are then mapped back through RawPosition.
            CFoundLinks found(text);
            CReferenceCss(text, 0, found).Run();
            for (const CFoundLink& link : found)
                links.Add(Found(attribute.innerStart + decoded.RawPosition(link.nStart),
                                attribute.innerStart + decoded.RawPosition(link.nEnd), LinkKind::StyleUrl,
                                LinkRole::Requisite, LinkForm::InText, tag.gt),
                          link.value);
            break;
        }
        }
    }

    std::string_view m_page;
};

}  // namespace

// Scans the whole page and hands back the links it found.
CFoundLinks ReferenceScanHtml(std::string_view page)
{
    CReferenceHtml html(page);
    html.Run();
    return std::move(html.links);
}

// Positions are relative to the start of the sheet, because the offset is 0.
CFoundLinks ReferenceScanCss(std::string_view sheet)
{
    CFoundLinks links(sheet);
    CReferenceCss(sheet, 0, links).Run();
    return links;
}

// Runs the same full scan as ReferenceScanHtml but returns only the visible text.
std::string VisibleText(std::string_view page)
{
    CReferenceHtml html(page);
    html.Run();
    return html.visible;
}
