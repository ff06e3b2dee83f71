#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

typedef struct z_stream_s z_stream;

// Compresses gzip members one after the other: Begin, Add the bytes, End; the compressed
// bytes are appended to the string given to Begin, which the caller may write out and
// empty between two calls. Each record of an archive is one member, so that a reader
// can start at any record's offset and a member cut short spoils no other.
class CGzipMembers {
public:
    explicit CGzipMembers(int nLevel);
    ~CGzipMembers();
    CGzipMembers(const CGzipMembers&) = delete;
    CGzipMembers& operator=(const CGzipMembers&) = delete;

    void Begin(std::string& out);
    void Add(std::string_view bytes);
    void End();
    // Compressed bytes of this member so far.
    int64_t Length() const { return m_nLength; }

private:
    void Deflate(int flush);

    std::unique_ptr<z_stream> m_stream;
    std::string m_buffer;  // deflate's output, before it is appended
    std::string* m_pOut = nullptr;
    int64_t m_nLength = 0;
};
