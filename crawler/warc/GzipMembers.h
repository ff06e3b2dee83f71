#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

typedef struct z_stream_s z_stream;

// Writes gzip members one after the other to a file descriptor: Begin, Add the bytes,
// End. Each record of an archive is one member, so that a reader can start at any
// record's offset and a member cut short spoils no other.
class CGzipMembers {
public:
    explicit CGzipMembers(int nLevel);
    ~CGzipMembers();
    CGzipMembers(const CGzipMembers&) = delete;
    CGzipMembers& operator=(const CGzipMembers&) = delete;

    void Begin(int fd);
    // 0, or the errno of a failed write; after a failure the member is void.
    [[nodiscard]] int Add(std::string_view bytes);
    [[nodiscard]] int End();
    // Compressed bytes written by this member so far.
    int64_t Written() const { return m_nWritten; }

private:
    int Deflate(int flush);

    std::unique_ptr<z_stream> m_stream;
    std::string m_out;
    int m_fd = -1;
    int64_t m_nWritten = 0;
};

// Writes all of the bytes, through interruptions and short writes: 0 or the errno.
[[nodiscard]] int WriteAll(int fd, std::string_view bytes);
