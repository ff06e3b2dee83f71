/*
 * Thin wrappers over POSIX file calls. WriteAll loops on write until every byte is out, retrying
 * on EINTR. OpenNamelessFile makes an unnamed read-write file in a folder, falling back to
 * mkostemp followed by unlink.
 */
#include "FileCalls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

int WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

int OpenNamelessFile(const std::string& folder)
{
    int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Only these three errors mean that O_TMPFILE itself is unsupported; any other failure, such
    // as a missing folder, is returned as it is.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    // A file system without O_TMPFILE: a name, removed at once.
    std::string name = folder + "/.trawlex-XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        unlink(name.c_str());
    return fd;
}
