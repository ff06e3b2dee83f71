#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// One response of an archive as its index lists it.
struct CIndexEntry {
    std::string strUrl;             // WARC-Target-URI
    std::string strDate;            // WARC-Date
    long nStatus = 0;
    std::string strContentType;     // the answer's Content-Type; empty when it had none
    std::string strPayloadDigest;   // WARC-Payload-Digest, "sha1:..."
    int64_t nOffset = 0;            // of the record's gzip member in its file
    int64_t nLength = 0;            // of that member
    std::string strFilename;        // the file's name, without its folder
};

// The key replay tools look an address up by, as warcio computes it: scheme and a
// leading "www", "www2"... dropped, lower case, host labels reversed and joined by
// commas, a port other than the scheme's, ")", the path, the query's parameters
// sorted ("http://www.Example.org:8080/A?b=2&a=1" gives "org,example:8080)/a?a=1&b=2").
std::string SurtKey(std::string_view url);

// "KEY TIMESTAMP {"url":...,"mime":...,"status":...,"digest":...,"length":...,
// "offset":...,"filename":...}": the line warcio's CDXJ indexer writes for the record.
std::string CdxjLine(const CIndexEntry& entry);

// The lines of an index, gathered in a nameless temporary file as records are written
// (so that memory does not grow with the archive), and written sorted at the end.
class CCdxjIndex {
public:
    // folder: where the temporary files go. Lines are sorted in memory in runs of at most
    // nRunBytes, which are then merged.
    explicit CCdxjIndex(std::string folder, size_t nRunBytes = kRunBytes);
    ~CCdxjIndex();
    CCdxjIndex(const CCdxjIndex&) = delete;
    CCdxjIndex& operator=(const CCdxjIndex&) = delete;

    // 0, or the errno of the temporary file.
    [[nodiscard]] int Add(const CIndexEntry& entry);
    // Writes every line added, sorted bytewise, to the path: through a temporary file
    // renamed into place. 0, or the errno.
    [[nodiscard]] int WriteSorted(const std::string& path);

    static constexpr size_t kRunBytes = size_t{8} << 20;

private:
    int Flush();

    std::string m_strFolder;
    size_t m_nRunBytes;
    int m_fd = -1;
    std::string m_pending;
};
