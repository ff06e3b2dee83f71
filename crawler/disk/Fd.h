#pragma once
#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

// An open file descriptor, closed when it goes; or, when the call that should have
// opened it failed, that call's errno.
class CFd {
public:
    CFd() = default;
    // Takes the descriptor a call returned: -1 means it failed, and errno says why.
    explicit CFd(int fd) : m_fd(fd), m_nError(fd < 0 ? errno : 0) {}
    static CFd Failed(int nError)
    {
        CFd fd;
        fd.m_nError = nError;
        return fd;
    }
    CFd(CFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)), m_nError(other.m_nError) {}
    CFd& operator=(CFd&& other) noexcept;
    ~CFd();
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;

    explicit operator bool() const { return m_fd >= 0; }
    int Get() const { return m_fd; }
    // Why there is no descriptor; 0 while there is one.
    int Error() const { return m_nError; }
    // Hands the descriptor over to the caller, who closes it.
    int Release() { return std::exchange(m_fd, -1); }

    // Writes every byte: 0, or the errno of the write that failed.
    [[nodiscard]] int WriteAll(std::string_view data);
    // Appends what is left to read to `out`, up to nMax + 1 bytes (more than nMax: the
    // file is longer than the caller takes): 0, or the errno of the read that failed.
    [[nodiscard]] int ReadUpTo(size_t nMax, std::string& out);
    // Closes now: 0, or the errno of close (where a delayed write error shows).
    [[nodiscard]] int Close();

private:
    int m_fd = -1;
    int m_nError = EBADF;
};
