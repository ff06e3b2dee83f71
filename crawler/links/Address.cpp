#include "Address.h"

#include <curl/curl.h>

#include <memory>
#include <vector>

#include "AsciiText.h"

namespace {

constexpr size_t npos = std::string_view::npos;

// A link value as browsers read it: blanks and control characters around it gone, tabs
// and line ends inside it dropped.
std::string Prepare(std::string_view value)
{
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!value.empty() && blank(value.front()))
        value.remove_prefix(1);
    while (!value.empty() && blank(value.back()))
        value.remove_suffix(1);
    std::string text;
    text.reserve(value.size());
    for (char c : value)
        if (c != '\t' && c != '\n' && c != '\r')
            text += c;
    return text;
}

// "\" is "/" before the query and the fragment, as in browsers' http URLs.
void TurnBackslashes(std::string& text)
{
    for (char& c : text) {
        if (c == '?' || c == '#')
            break;
        if (c == '\\')
            c = '/';
    }
}

// The text with the bytes a URL cannot hold percent-encoded, and alsoEncoded too. A "%"
// that begins no escape (two hex digits) is one of them: "%" alone becomes "%25", as
// browsers send it, and an escape stays as it is.
void AppendEncoded(std::string& out, std::string_view text, std::string_view alsoEncoded)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        const bool bBarePercent =
            c == '%' && !(i + 2 < text.size() && IsHexDigit(text[i + 1]) && IsHexDigit(text[i + 2]));
        if (byte > 0x20 && byte < 0x7F && alsoEncoded.find(c) == npos && !bBarePercent)
            out += c;
        else
            AppendPercentEscape(out, c);
    }
}

bool IsSingleDot(std::string_view segment)
{
    return segment == "." || EqualsNoCase(segment, "%2e");
}

bool IsDoubleDot(std::string_view segment)
{
    return segment == ".." || EqualsNoCase(segment, ".%2e") || EqualsNoCase(segment, "%2e.") ||
           EqualsNoCase(segment, "%2e%2e");
}

// The path with its dot segments worked out and empty segments dropped, in one pass.
std::string CleanPath(std::string_view path)
{
    std::string out = "/";
    std::vector<size_t> kept;  // where each kept segment begins in out
    size_t from = 0;
    while (from <= path.size()) {
        size_t slash = path.find('/', from);
        const bool bLast = slash == npos;
        std::string_view segment = path.substr(from, bLast ? npos : slash - from);
        from = bLast ? path.size() + 1 : slash + 1;
        if (segment.empty() || IsSingleDot(segment))
            continue;
        if (IsDoubleDot(segment)) {
            if (!kept.empty()) {
                out.resize(kept.back());
                kept.pop_back();
            }
            continue;
        }
        kept.push_back(out.size());
        AppendEncoded(out, segment, "\"<>`{}");
        if (!bLast)
            out += '/';
    }
    return out;
}

std::string CleanQuery(std::string_view query)
{
    std::string out;
    out.reserve(query.size());
    AppendEncoded(out, query, "\"<>'");
    return out;
}

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

std::unique_ptr<char, TextDeleter> GetPart(CURLU* url, CURLUPart part)
{
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK)
        return nullptr;
    return std::unique_ptr<char, TextDeleter>(text);
}

// "host[:port]" of an authority, as libcurl parses it: host in lower case, no user name,
// no default port. Nothing when curl rejects it.
std::optional<std::string> CurlAuthority(std::string_view scheme, std::string_view authority)
{
    const std::string url = std::string(scheme) + "://" + std::string(authority) + "/";
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    auto host = GetPart(parsed.get(), CURLUPART_HOST);
    auto port = GetPart(parsed.get(), CURLUPART_PORT);
    std::string answer = AsciiLowered(host ? host.get() : "");
    if (answer.empty() || answer == "." || answer == ".." || answer.find('/') != npos)
        return std::nullopt;
    const std::string_view defaultPort = scheme == "https" ? "443" : "80";
    if (port && defaultPort != port.get())
        answer.append(":").append(port.get());
    return answer;
}

// The authority of a normal address: one that reads back as itself. curl decodes escapes
// in a host ("a%7fb" holds a DEL byte, "a%40b" an "@"), which a second reading refuses or
// reads otherwise: such a host names no server. The last answer is kept: most absolute
// links of a page name the same few servers.
std::optional<std::string> NormalAuthority(std::string_view scheme, std::string_view authority)
{
    thread_local std::string lastKey;
    thread_local std::optional<std::string> lastAnswer;
    std::string key = std::string(scheme) + "://" + std::string(authority);
    if (key == lastKey)
        return lastAnswer;

    std::optional<std::string> answer = CurlAuthority(scheme, authority);
    if (answer && answer != CurlAuthority(scheme, *answer))
        answer.reset();
    lastKey = std::move(key);
    lastAnswer = answer;
    return answer;
}

// The scheme of an http or https value, lower case, and where what follows "scheme:"
// begins; empty for any other.
std::string_view HttpScheme(std::string_view text, size_t& after)
{
    for (std::string_view scheme : {std::string_view("http"), std::string_view("https")}) {
        if (text.size() > scheme.size() && text[scheme.size()] == ':' &&
            EqualsNoCase(text.substr(0, scheme.size()), scheme)) {
            after = scheme.size() + 1;
            return scheme;
        }
    }
    return {};
}

// Splits "path?query#fragment" at its first "#" and the first "?" before it; the
// fragment is left out.
struct CReference {
    std::string_view path, query;
    bool bQuery = false;
};

CReference SplitReference(std::string_view text)
{
    CReference ref;
    text = text.substr(0, text.find('#'));
    size_t question = text.find('?');
    if (question != npos) {
        ref.query = text.substr(question + 1);
        ref.bQuery = true;
        text = text.substr(0, question);
    }
    ref.path = text;
    return ref;
}

}  // namespace

CAddress::CAddress(std::string_view scheme, std::string_view authority, std::string_view path,
                   std::string_view query, bool bQuery)
{
    m_text.reserve(scheme.size() + authority.size() + path.size() + query.size() + 5);
    m_text.append(scheme).append("://");
    m_authority = static_cast<uint32_t>(m_text.size());
    m_text.append(authority);
    m_path = static_cast<uint32_t>(m_text.size());
    m_text += CleanPath(path);
    m_query = static_cast<uint32_t>(m_text.size());
    if (bQuery)
        m_text.append("?").append(CleanQuery(query));
}

std::optional<CAddress> CAddress::Parse(std::string_view text)
{
    std::string value = Prepare(text);
    size_t after = 0;
    std::string_view scheme = HttpScheme(value, after);
    if (scheme.empty())
        return std::nullopt;
    TurnBackslashes(value);
    std::string_view rest = std::string_view(value).substr(after);
    if (!rest.starts_with("//"))
        return std::nullopt;
    rest.remove_prefix(2);
    size_t end = rest.find_first_of("/?#");
    std::optional<std::string> authority = NormalAuthority(scheme, rest.substr(0, end));
    if (!authority)
        return std::nullopt;
    CReference ref = SplitReference(end == npos ? std::string_view() : rest.substr(end));
    return CAddress(scheme, *authority, ref.path, ref.query, ref.bQuery);
}

std::optional<CAddress> CAddress::Resolve(std::string_view value, std::string* fragment) const
{
    std::string text = Prepare(value);
    if (fragment) {
        size_t hash = text.find('#');
        *fragment = hash == npos ? std::string() : text.substr(hash + 1);
    }
    size_t after = 0;
    std::string_view scheme = HttpScheme(text, after);
    std::string_view relative = text;
    if (!scheme.empty()) {
        TurnBackslashes(text);
        // "http:page.htm" on an http page is relative, as browsers read it.
        if (std::string_view(text).substr(after).starts_with("//") || scheme != Scheme())
            return Parse(text);
        relative = std::string_view(text).substr(after);
    } else if (!LinkScheme(text).empty()) {
        return std::nullopt;
    } else {
        TurnBackslashes(text);
        relative = text;
        if (relative.starts_with("//"))
            return Parse(std::string(Scheme()) + ":" + text);
    }

    CReference ref = SplitReference(relative);
    if (ref.path.empty())
        return CAddress(Scheme(), Authority(), Path(), ref.bQuery ? ref.query : Query(), ref.bQuery || HasQuery());
    if (ref.path.starts_with('/'))
        return CAddress(Scheme(), Authority(), ref.path, ref.query, ref.bQuery);
    return CAddress(Scheme(), Authority(), std::string(Folder()) + std::string(ref.path), ref.query, ref.bQuery);
}

std::string_view CAddress::Host() const
{
    std::string_view authority = Authority();
    const size_t colon = authority.rfind(':');
    return colon == npos || colon < authority.rfind(']') + 1 ? authority : authority.substr(0, colon);
}

std::string_view CAddress::Folder() const
{
    std::string_view path = Path();
    return path.substr(0, path.rfind('/') + 1);
}

std::string_view CAddress::Name() const
{
    std::string_view path = Path();
    return path.substr(path.rfind('/') + 1);
}

std::string LinkScheme(std::string_view value)
{
    while (!value.empty() && static_cast<unsigned char>(value.front()) <= 0x20)
        value.remove_prefix(1);
    if (value.empty() || !IsAsciiLetter(value[0]))
        return {};
    for (size_t i = 1; i < value.size(); ++i) {
        const char c = value[i];
        if (c == ':') {
            return AsciiLowered(value.substr(0, i));
        }
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '+' && c != '-' && c != '.')
            return {};
    }
    return {};
}
