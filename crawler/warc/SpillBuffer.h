#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Bytes kept in memory up to a limit, and beyond it in a temporary file of a folder.
// The file has no name (O_TMPFILE, or a name removed at once): a killed process leaves
// nothing behind.
class CSpillBuffer {
public:
    CSpillBuffer(std::string folder, size_t nMemoryLimit);
    ~CSpillBuffer();
    CSpillBuffer(const CSpillBuffer&) = delete;
    CSpillBuffer& operator=(const CSpillBuffer&) = delete;

    // Room in memory for the bytes expected (within the limit).
    void Reserve(int64_t nExpected);
    // 0, or the errno of the temporary file's failure (the buffer is void then).
    [[nodiscard]] int Append(std::string_view bytes);
    int64_t Size() const { return m_nSize; }
    size_t MemoryBytes() const { return m_memory.size(); }
    bool Spilled() const { return m_fd >= 0; }
    // Hands the bytes back in order, in pieces; stops at fn's first non-zero result and
    // returns it (or a read's errno).
    [[nodiscard]] int Replay(const std::function<int(std::string_view)>& fn) const;

private:
    int Spill();

    std::string m_strFolder;
    size_t m_nMemoryLimit;
    std::string m_memory;
    int m_fd = -1;
    int64_t m_nSize = 0;
};
