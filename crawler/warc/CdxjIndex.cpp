/*
 * Builds a CDXJ index: SurtKey turns an address into its lookup key, and CdxjLine joins that key,
 * a 14-digit timestamp and the record's JSON fields. CCdxjIndex buffers lines and flushes each 64
 * KiB to a nameless temporary file; WriteSorted reads that file back with pread from offset 0,
 * sorts runs of at most nRunBytes into further nameless files, merges them through a heap into
 * "path.partial" and renames it into place. Lines are added with Add before WriteSorted is called.
 */
#include "CdxjIndex.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <queue>
#include <vector>

#include "AsciiText.h"
#include "FileCalls.h"

namespace {

// Both the read size and the batch after which buffered text is written.
constexpr size_t kBufferBytes = 64 * 1024;

// Lower case, then what a WHATWG URL parser escapes in a path (or, bQuery, a query).
std::string LoweredEscaped(std::string_view part, bool bQuery)
{
    std::string out;
    for (char c : part) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes at or below space, from 0x7F up, quote, < and > are escaped in both parts; a query
        // also escapes the apostrophe, a path the backtick and braces. Escaped bytes skip
        // lowering, so "/A B" gives "/a", an escape, then "b".
        const bool bEscaped = byte <= 0x20 || byte >= 0x7F || c == '"' || c == '<' || c == '>' ||
                              (bQuery ? c == '\'' : (c == '`' || c == '{' || c == '}'));
        if (bEscaped)
            AppendPercentEscape(out, c);
        else
            out += AsciiLower(c);
    }
    return out;
}

// Without a leading "www", "www2"... and its dot, as the address was written.
std::string_view DroppedWww(std::string_view hostAndRest)
{
    if (!hostAndRest.starts_with("www"))
        return hostAndRest;
    size_t i = 3;
    while (i < hostAndRest.size() && IsAsciiDigit(hostAndRest[i]))
        ++i;
    return i < hostAndRest.size() && hostAndRest[i] == '.' ? hostAndRest.substr(i + 1) : hostAndRest;
}

// "www.example.org": "org,example,www", in lower case.
std::string ReversedHost(std::string_view host)
{
    std::string reversed;
    // Labels are taken from the end: "a.B.c" gives "c,b,a"; a host without dots comes back lowered
    // and whole.
    for (size_t end = host.size();;) {
        const size_t dot = end == 0 ? std::string_view::npos : host.rfind('.', end - 1);
        const size_t begin = dot == std::string_view::npos ? 0 : dot + 1;
        reversed += AsciiLowered(host.substr(begin, end - begin));
        if (dot == std::string_view::npos)
            return reversed;
        reversed += ',';
        end = dot;
    }
}

// "b=2&a=1": "a=1&b=2", each parameter lowered and escaped.
std::string SortedQuery(std::string_view query)
{
    std::vector<std::string> params;
    // Parameters are split on "&" and sorted bytewise after lowering and escaping; empty
    // parameters are kept, and at least one is always pushed, so front() is valid.
    for (size_t amp; (amp = query.find('&')) != std::string_view::npos; query.remove_prefix(amp + 1))
        params.push_back(LoweredEscaped(query.substr(0, amp), true));
    params.push_back(LoweredEscaped(query, true));
    std::sort(params.begin(), params.end());
    std::string sorted = params.front();
    for (size_t i = 1; i < params.size(); ++i)
        sorted.append("&").append(params[i]);
    return sorted;
}

void AppendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                out += escape;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void AppendField(std::string& out, std::string_view name, std::string_view value)
{
    // The object starts as "{", so out is never empty and only later fields get a comma.
    out += out.back() == '{' ? "" : ",";
    AppendJsonString(out, name);
    out += ':';
    AppendJsonString(out, value);
}

// Lines read back from a file descriptor, from its start.
class CLineReader {
public:
    explicit CLineReader(int fd) : m_fd(fd) {}
    // False at the end or on a read error (then Error() says which).
    bool Next(std::string& line)
    {
        // pread at the reader's own offset neither depends on nor moves the descriptor's position,
        // so the append position of the index file does not matter.
        line.clear();
        while (true) {
            const size_t lf = m_buffer.find('\n', m_nPos);
            if (lf != std::string::npos) {
                line.append(m_buffer, m_nPos, lf - m_nPos);
                m_nPos = lf + 1;
                return true;
            }
            // The unfinished rest of the buffer moves into line before the buffer is refilled.
            line.append(m_buffer, m_nPos);
            m_buffer.resize(kBufferBytes);
            m_nPos = 0;
            const ssize_t n = pread(m_fd, m_buffer.data(), m_buffer.size(), m_nOffset);
            if (n < 0 && errno == EINTR) {
                m_buffer.clear();
                continue;
            }
            if (n <= 0) {
                m_nError = n < 0 ? errno : 0;
                m_buffer.clear();
                // A last line without LF is returned once; the next call finds nothing and returns
                // false. A read error returns false even with a partial line.
                return !line.empty() && m_nError == 0;
            }
            m_buffer.resize(static_cast<size_t>(n));
            m_nOffset += n;
        }
    }
    int Error() const { return m_nError; }

private:
    int m_fd;
    off_t m_nOffset = 0;
    std::string m_buffer;
    size_t m_nPos = 0;
    int m_nError = 0;
};

// Closes and frees a heap-held descriptor, so each run file closes when the vector of runs goes
// away.
struct CloseFd {
    void operator()(const int* fd) const
    {
        close(*fd);
        delete fd;
    }
};
using CFd = std::unique_ptr<int, CloseFd>;

// Writes sorted lines to a new nameless run file.
int WriteRun(const std::string& folder, std::vector<std::string>& lines, std::vector<CFd>& runs)
{
    std::sort(lines.begin(), lines.end());
    const int fd = OpenNamelessFile(folder);
    if (fd < 0)
        return errno;
    // The run is kept before any write, so it is closed on every return, an error one included.
    runs.emplace_back(new int(fd));
    std::string text;
    for (const std::string& line : lines) {
        text.append(line) += '\n';
        if (text.size() >= kBufferBytes) {
            if (int error = WriteAll(fd, text))
                return error;
            text.clear();
        }
    }
    // Cleared for reuse as the next run.
    lines.clear();
    return WriteAll(fd, text);
}

// Merges sorted runs into fd.
int MergeRuns(const std::vector<CFd>& runs, int fd)
{
    std::vector<CLineReader> readers;
    for (const CFd& run : runs)
        readers.emplace_back(*run);
    using Head = std::pair<std::string, size_t>;
    // std::greater puts the smallest line on top; equal lines leave in run order.
    std::priority_queue<Head, std::vector<Head>, std::greater<>> heads;
    std::string line;
    for (size_t i = 0; i < readers.size(); ++i)
        if (readers[i].Next(line))
            heads.emplace(line, i);
    std::string text;
    while (!heads.empty()) {
        const size_t i = heads.top().second;
        text.append(heads.top().first) += '\n';
        heads.pop();
        // The reader just taken from refills the heap, so at most one line per run is in memory.
        if (readers[i].Next(line))
            heads.emplace(line, i);
        if (text.size() >= kBufferBytes) {
            if (int error = WriteAll(fd, text))
                return error;
            text.clear();
        }
    }
    // Next returns false on a read error as at an end, so errors are checked after the merge.
    for (const CLineReader& reader : readers)
        if (reader.Error() != 0)
            return reader.Error();
    return WriteAll(fd, text);
}

}  // namespace

std::string SurtKey(std::string_view url)
{
    // Anything but an http or https address is its own key.
    if (!url.starts_with("http:") && !url.starts_with("https:"))
        return std::string(url);
    const bool bHttps = url.starts_with("https:");
    const size_t scheme = url.find("://");
    url.remove_prefix(scheme == std::string_view::npos ? url.find(':') + 1 : scheme + 3);
    url = DroppedWww(url.substr(0, url.find('#')));
    const size_t pathStart = std::min(url.find_first_of("/?"), url.size());
    std::string_view authority = url.substr(0, pathStart);
    const std::string_view rest = url.substr(pathStart);
    // User information up to the last "@" is dropped.
    if (size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string_view host = authority, port;
    // A port after the last colon, unless that colon lies inside an IPv6 address.
    const size_t colon = authority.rfind(':');
    // "[::1]:8080" has no "]" after its last colon and yields port 8080; in "[::1]" a "]" follows
    // it, so the whole is the host.
    if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    std::string key = ReversedHost(host);
    if (!port.empty() && port != (bHttps ? "443" : "80"))
        key.append(":").append(port);
    key += ')';
    const size_t question = rest.find('?');
    const std::string_view path = rest.substr(0, question);
    key += path.empty() ? "/" : LoweredEscaped(path, false);
    if (question != std::string_view::npos && question + 1 < rest.size())
        key.append("?").append(SortedQuery(rest.substr(question + 1)));
    return key;
}

std::string CdxjLine(const CIndexEntry& entry)
{
    std::string timestamp;
    // Without "-", ":" and "T", the first 14 characters of an ISO date are its digits through the
    // seconds; fractions and "Z" fall beyond.
    for (char c : entry.strDate)
        if (c != '-' && c != ':' && c != 'T' && timestamp.size() < 14)
            timestamp += c;
    std::string json = "{";
    AppendField(json, "url", entry.strUrl);
    const std::string_view type = entry.strContentType;
    if (!type.empty())
        AppendField(json, "mime", TrimSpace(type.substr(0, type.find(';'))));
    AppendField(json, "status", std::to_string(entry.nStatus));
    const std::string_view digest = entry.strPayloadDigest;  // "sha1:..." without "sha1:"
    // Without a colon, find gives npos, which plus one wraps to 0, so the whole value is kept.
    AppendField(json, "digest", digest.substr(std::min(digest.size(), digest.find(':') + 1)));
    AppendField(json, "length", std::to_string(entry.nLength));
    AppendField(json, "offset", std::to_string(entry.nOffset));
    AppendField(json, "filename", entry.strFilename);
    json += '}';
    // The key leads the line, so the bytewise sort in WriteSorted orders lines mainly by it.
    return SurtKey(entry.strUrl) + ' ' + timestamp + ' ' + json;
}

CCdxjIndex::CCdxjIndex(std::string folder, size_t nRunBytes) : m_strFolder(std::move(folder)), m_nRunBytes(nRunBytes)
{
}

CCdxjIndex::~CCdxjIndex()
{
    if (m_fd >= 0)
        close(m_fd);
}

int CCdxjIndex::Flush()
{
    if (m_pending.empty())
        return 0;
    // The temporary file opens at the first flush; with no Add it never opens and WriteSorted
    // writes an empty index.
    if (m_fd < 0 && (m_fd = OpenNamelessFile(m_strFolder)) < 0)
        return errno;
    const int error = WriteAll(m_fd, m_pending);
    m_pending.clear();
    return error;
}

int CCdxjIndex::Add(const CIndexEntry& entry)
{
    m_pending.append(CdxjLine(entry)) += '\n';
    // Errors of a write show up on the Add that filled the buffer.
    return m_pending.size() >= kBufferBytes ? Flush() : 0;
}

int CCdxjIndex::WriteSorted(const std::string& path)
{
    if (int error = Flush())
        return error;
    std::vector<CFd> runs;
    if (m_fd >= 0) {
        CLineReader reader(m_fd);
        std::vector<std::string> lines;
        size_t nBytes = 0;
        for (std::string line; reader.Next(line);) {
            // The size of a std::string is counted per line, so many short lines still end a run
            // near nRunBytes of memory.
            nBytes += line.size() + sizeof(std::string);
            lines.push_back(std::move(line));
            if (nBytes >= m_nRunBytes) {
                if (int error = WriteRun(m_strFolder, lines, runs))
                    return error;
                nBytes = 0;
            }
        }
        if (reader.Error() != 0)
            return reader.Error();
        // The remaining lines form the last run; an empty one merges as nothing.
        if (int error = WriteRun(m_strFolder, lines, runs))
            return error;
    }
    // Beside the index, under the umask like any file the capture writes.
    const std::string temporary = path + ".partial";
    // O_NOFOLLOW refuses a symbolic link at the temporary path, and O_TRUNC clears a leftover from
    // an earlier attempt.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    int error = MergeRuns(runs, fd);
    // A close error counts only when the merge itself succeeded.
    if (close(fd) != 0 && error == 0)
        error = errno;
    // The rename happens only without an error, so the path holds either its former content or the
    // whole new index; the temporary file is removed otherwise.
    if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0)
        unlink(temporary.c_str());
    return error;
}
