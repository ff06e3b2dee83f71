#include "WarcScan.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>

#include "AsciiText.h"
#include "Destination.h"
#include "HttpHead.h"

namespace {

constexpr size_t kBlockBytes = 256 * 1024;
// The longest WARC head, and HTTP head, read from a record.
constexpr size_t kMaxHeadBytes = 256 * 1024;
constexpr std::string_view kRecordEnd = "\r\n\r\n";

// The value of a "Name: value" field of a WARC head, or empty.
std::string FieldOf(std::string_view head, std::string_view lowerName)
{
    while (!head.empty()) {
        const size_t end = head.find("\r\n");
        const std::string_view line = head.substr(0, end);
        head = end == std::string_view::npos ? std::string_view() : head.substr(end + 2);
        const size_t colon = line.find(':');
        if (colon != std::string_view::npos && EqualsNoCase(TrimSpace(line.substr(0, colon)), lowerName))
            return std::string(TrimSpace(line.substr(colon + 1)));
    }
    return {};
}

// One gzip member's record, taken in as it is inflated.
class CRecordReader {
public:
    void Take(std::string_view bytes)
    {
        m_nBytes += static_cast<int64_t>(bytes.size());
        m_tail.append(bytes.substr(bytes.size() - std::min(bytes.size(), kRecordEnd.size())));
        if (m_tail.size() > kRecordEnd.size())
            m_tail.erase(0, m_tail.size() - kRecordEnd.size());
        if (m_nHeadBytes < 0)
            TakeHead(bytes);
        else if (m_strHttpHead.find(kRecordEnd) == std::string::npos && m_strHttpHead.size() < kMaxHeadBytes)
            m_strHttpHead.append(bytes.substr(0, kMaxHeadBytes - m_strHttpHead.size()));
    }
    // What came so far may be the start of a WARC record.
    bool IsWarc() const
    {
        return m_strHead.starts_with("WARC/") || (m_nHeadBytes < 0 && std::string_view("WARC/").starts_with(m_strHead));
    }
    // The member held exactly one whole record.
    bool Whole() const
    {
        return m_nHeadBytes >= 0 && m_nContentLength >= 0 &&
               m_nBytes == m_nHeadBytes + m_nContentLength + static_cast<int64_t>(kRecordEnd.size()) &&
               m_tail == kRecordEnd;
    }
    std::string Field(std::string_view lowerName) const { return FieldOf(m_strHead, lowerName); }
    // The entry of a whole response that is not marked truncated.
    bool Entry(CIndexEntry& entry) const
    {
        if (!Whole() || !EqualsNoCase(FieldOf(m_strHead, "warc-type"), "response") ||
            !FieldOf(m_strHead, "warc-truncated").empty())
            return false;
        const CHttpHead http = CHttpHead::Parse(m_strHttpHead);
        entry.strUrl = FieldOf(m_strHead, "warc-target-uri");
        entry.strDate = FieldOf(m_strHead, "warc-date");
        entry.nStatus = http.nStatus;
        entry.strContentType = http.strContentType;
        entry.strPayloadDigest = FieldOf(m_strHead, "warc-payload-digest");
        return true;
    }

private:
    void TakeHead(std::string_view bytes)
    {
        const size_t nBefore = m_strHead.size();
        m_strHead.append(bytes.substr(0, kMaxHeadBytes - std::min(kMaxHeadBytes, nBefore)));
        const size_t end = m_strHead.find(kRecordEnd, nBefore > 3 ? nBefore - 3 : 0);
        if (end == std::string::npos)
            return;
        m_nHeadBytes = static_cast<int64_t>(end + kRecordEnd.size());
        const std::string length = FieldOf(std::string_view(m_strHead).substr(0, end + 2), "content-length");
        auto [stop, ec] = std::from_chars(length.data(), length.data() + length.size(), m_nContentLength);
        if (ec != std::errc() || stop != length.data() + length.size())
            m_nContentLength = -1;
        m_strHttpHead = m_strHead.substr(static_cast<size_t>(m_nHeadBytes));
        m_strHead.resize(end + 2);
    }

    std::string m_strHead;
    int64_t m_nHeadBytes = -1;  // until the head's end is found
    int64_t m_nContentLength = -1;
    std::string m_strHttpHead;  // the start of the block
    int64_t m_nBytes = 0;
    std::string m_tail;  // the last four bytes
};

struct CloseFile {
    void operator()(const int* fd) const
    {
        close(*fd);
        delete fd;
    }
};

}  // namespace

CWarcScan ScanWarcFile(const std::string& path, const std::function<void(const CIndexEntry&)>& onEntry)
{
    CWarcScan scan;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        scan.strError = CSaveResult{CSaveResult::Failed, errno}.Reason();
        return scan;
    }
    std::unique_ptr<const int, CloseFile> closer(new int(fd));
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK) {
        scan.strError = "zlib cannot inflate";
        return scan;
    }
    std::unique_ptr<z_stream, int (*)(z_stream*)> ender(&stream, inflateEnd);

    std::string in(kBlockBytes, '\0'), out(kBlockBytes, '\0');
    int64_t nInOffset = 0;  // of in's first byte in the file
    size_t nIn = 0;         // bytes in `in`
    size_t nUsed = 0;       // of them, consumed
    bool bEof = false;
    CRecordReader record;
    bool bInMember = false;
    std::string strPreviousId;   // of the last whole record
    int64_t nOrphanStart = -1;   // of a last whole record that is a request without its answer
    while (true) {
        if (nUsed == nIn && !bEof) {
            nInOffset += static_cast<int64_t>(nIn);
            const ssize_t n = read(fd, in.data(), in.size());
            if (n < 0 && errno == EINTR) {
                nIn = nUsed = 0;
                continue;
            }
            if (n < 0) {
                scan.strError = std::strerror(errno);
                return scan;
            }
            nIn = static_cast<size_t>(n);
            nUsed = 0;
            bEof = n == 0;
        }
        if (nUsed == nIn && bEof)
            break;  // the input ends: within a member, or after the last one
        if (!bInMember && in[nUsed] != '\x1f')
            break;  // no gzip member begins here
        bInMember = true;
        stream.next_in = reinterpret_cast<Bytef*>(in.data() + nUsed);
        stream.avail_in = static_cast<uInt>(nIn - nUsed);
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        const int result = inflate(&stream, Z_NO_FLUSH);
        nUsed = nIn - stream.avail_in;
        record.Take(std::string_view(out.data(), out.size() - stream.avail_out));
        if (result == Z_STREAM_END) {
            if (!record.IsWarc()) {
                scan.strError = "not a web archive";
                return scan;
            }
            // A request whose answer never came (the capture was killed between the
            // two) goes with the cut; one that names the record before it follows its answer.
            const bool bOrphan = EqualsNoCase(record.Field("warc-type"), "request") &&
                                 record.Field("warc-concurrent-to") != strPreviousId;
            nOrphanStart = bOrphan ? scan.nWholeBytes : -1;
            strPreviousId = record.Field("warc-record-id");
            CIndexEntry entry;
            if (record.Entry(entry)) {
                entry.nOffset = scan.nWholeBytes;
                entry.nLength = nInOffset + static_cast<int64_t>(nUsed) - scan.nWholeBytes;
                onEntry(entry);
            }
            scan.nWholeBytes = nInOffset + static_cast<int64_t>(nUsed);
            record = CRecordReader();
            bInMember = false;
            inflateReset(&stream);
        } else if (result != Z_OK && result != Z_BUF_ERROR) {
            // Damaged: the trace of a crash after whole records; at the start, no archive.
            if (scan.nWholeBytes == 0)
                scan.strError = "not a web archive";
            break;
        } else if (!record.IsWarc()) {
            scan.strError = "not a web archive";
            return scan;
        }
    }
    if (nOrphanStart >= 0)
        scan.nWholeBytes = nOrphanStart;
    scan.nFileBytes = lseek(fd, 0, SEEK_END);
    if (scan.nWholeBytes == 0 && scan.nFileBytes > 0 && !bInMember && scan.strError.empty())
        scan.strError = "not a web archive";
    return scan;
}
