/*
 * Replaces a file by writing a uniquely named temporary file beside it and renaming that over the
 * target. On any failure the temporary file is removed and the target keeps its old content.
 */
#include "WholeFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

bool WriteWholeFile(const std::string& path, std::string_view content)
{
    static std::atomic<unsigned> s_nTemp{0};
    std::string temp;
    int fd = -1;
    while (fd < 0) {
        // The process id plus a counter shared by all threads make the name unique. O_EXCL refuses
        // an existing name, and only that case tries the next number.
        temp = path + ".part" + std::to_string(getpid()) + "-" + std::to_string(s_nTemp++);
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    bool ok = true;
    for (size_t done = 0; ok && done < content.size();) {
        // write may take part of the buffer or be interrupted, so the loop resumes after what was
        // written and retries on EINTR.
        ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno != EINTR)
            ok = false;
    }
    ok = close(fd) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}
