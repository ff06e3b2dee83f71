/*
 * Owns one descriptor, or the errno of the call that failed to open it, and moves it without
 * copying. It writes and reads in loops that absorb EINTR and short transfers.
 */
#include "Fd.h"

#include <unistd.h>

#include <algorithm>

CFd& CFd::operator=(CFd&& other) noexcept
{
    // Guards self-move, which would otherwise close the descriptor it keeps.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_nError = other.m_nError;
    }
    return *this;
}

CFd::~CFd()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int CFd::WriteAll(std::string_view data)
{
    for (size_t done = 0; done < data.size();) {
        const ssize_t n = ::write(m_fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes with data left becomes EIO rather than an endless loop.
        if (n <= 0)
            return n < 0 ? errno : EIO;
        done += static_cast<size_t>(n);
    }
    return 0;
}

int CFd::ReadUpTo(size_t nMax, std::string& out)
{
    const size_t nStart = out.size();
    for (;;) {
        // For example, with nMax 4 it stops after 5 bytes, so a 5th byte shows that the file is
        // longer.
        const size_t nLeft = nMax + 1 - (out.size() - nStart);
        if (nLeft == 0)
            return 0;
        const size_t nBefore = out.size();
        out.resize(nBefore + std::min<size_t>(nLeft, 65536));
        const ssize_t n = ::read(m_fd, out.data() + nBefore, out.size() - nBefore);
        // Shrinks to what read gave; a failure counts as 0 bytes.
        out.resize(nBefore + static_cast<size_t>(std::max<ssize_t>(n, 0)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : 0;
    }
}

int CFd::Close()
{
    // Cleared first, so the destructor never closes it again.
    const int fd = std::exchange(m_fd, -1);
    m_nError = EBADF;
    // Linux frees the descriptor even when close fails: never closed twice.
    return fd >= 0 && ::close(fd) != 0 ? errno : 0;
}
