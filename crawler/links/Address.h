#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A normalised http or https address, so that every link to one resource gives the same
// text: scheme and host in lower case, no default port, no user name, no fragment, no
// dot segments, runs of "/" in the path collapsed, the characters a URL cannot hold
// percent-encoded (as browsers send them). Tabs and line ends inside a value are dropped
// and "\" counts as "/", as browsers read links.
class CAddress {
public:
    // An absolute address. The authority is parsed with libcurl's URL parser; the path
    // and query are cleaned here. Nothing for other schemes, an empty or unusable host,
    // or a port out of range.
    static std::optional<CAddress> Parse(std::string_view text);

    // Where a link value leads from this address (RFC 3986 reference resolution): an
    // absolute value is parsed, a relative one merged with this address. The fragment of
    // the value, if any, goes to `fragment` (without "#"). Nothing for another scheme.
    std::optional<CAddress> Resolve(std::string_view value, std::string* fragment = nullptr) const;

    const std::string& Text() const { return m_text; }
    std::string_view Scheme() const { return Part(0, m_authority - 3); }
    std::string_view Authority() const { return Part(m_authority, m_path); }  // host[:port]
    std::string_view Host() const;
    std::string_view Path() const { return Part(m_path, m_query); }           // begins with "/"
    bool HasQuery() const { return m_query < m_text.size(); }
    std::string_view Query() const { return HasQuery() ? Part(m_query + 1, m_text.size()) : std::string_view(); }
    // The path and, when there is one, "?" and the query: what a request names.
    std::string_view PathAndQuery() const { return Part(m_path, m_text.size()); }
    // The path up to and including its last "/".
    std::string_view Folder() const;
    // What follows the last "/" of the path.
    std::string_view Name() const;

    bool operator==(const CAddress& other) const { return m_text == other.m_text; }

private:
    CAddress(std::string_view scheme, std::string_view authority, std::string_view path, std::string_view query,
             bool bQuery);
    std::string_view Part(size_t from, size_t to) const { return std::string_view(m_text).substr(from, to - from); }

    std::string m_text;
    uint32_t m_authority = 0;  // where the authority begins (after "://")
    uint32_t m_path = 0;
    uint32_t m_query = 0;      // where "?" stands; the text's size when there is none
};

// The scheme of a link value ("mailto", "javascript", "http"...), lower case; empty for
// a relative value.
std::string LinkScheme(std::string_view value);
