/*
 * Keeps appended bytes in a string until an append would pass the memory limit. At that point it
 * moves them into a nameless file and writes everything after that straight to the file. Replay
 * hands the bytes back in order, either from the string or with pread in 64 KiB pieces, relying on
 * m_nSize to know where the file's data ends.
 */
#include "SpillBuffer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "FileCalls.h"

namespace {
constexpr size_t kReadBytes = 64 * 1024;
}

CSpillBuffer::CSpillBuffer(std::string folder, size_t nMemoryLimit)
    : m_strFolder(std::move(folder)), m_nMemoryLimit(nMemoryLimit)
{
}

CSpillBuffer::~CSpillBuffer()
{
    if (m_fd >= 0)
        close(m_fd);
}

int CSpillBuffer::Spill()
{
    m_fd = OpenNamelessFile(m_strFolder);
    if (m_fd < 0)
        return errno;
    const int error = WriteAll(m_fd, m_memory);
    // Assigning a new string releases the held capacity, which clear would keep.
    m_memory = std::string();
    return error;
}

void CSpillBuffer::Reserve(int64_t nExpected)
{
    m_memory.reserve(static_cast<size_t>(std::clamp<int64_t>(nExpected, 0, static_cast<int64_t>(m_nMemoryLimit))));
}

int CSpillBuffer::Append(std::string_view bytes)
{
    m_nSize += static_cast<int64_t>(bytes.size());
    if (m_fd < 0 && m_memory.size() + bytes.size() <= m_nMemoryLimit) {
        m_memory.append(bytes);
        return 0;
    }
    if (m_fd < 0) {
        if (int error = Spill())
            return error;
    }
    return WriteAll(m_fd, bytes);
}

int CSpillBuffer::Replay(const std::function<int(std::string_view)>& fn) const
{
    if (m_fd < 0)
        return m_memory.empty() ? 0 : fn(m_memory);
    std::string buffer(kReadBytes, '\0');
    // pread at explicit offsets leaves the file position alone, so later appends still go to the
    // end; a zero read before m_nSize bytes counts as EIO.
    for (off_t offset = 0; offset < m_nSize;) {
        const ssize_t n = pread(m_fd, buffer.data(), buffer.size(), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        if (int result = fn(std::string_view(buffer.data(), static_cast<size_t>(n))))
            return result;
        offset += n;
    }
    return 0;
}
