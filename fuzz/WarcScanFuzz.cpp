// Any file taken for an archive to continue: the scan ends, keeps no more than the file
// holds, and every response it indexes lies within what it keeps.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "WarcScan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = memfd_create("archive", MFD_CLOEXEC);
    if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size))
        std::abort();
    const CWarcScan scan = ScanWarcFile("/proc/self/fd/" + std::to_string(fd), [&](const CIndexEntry& entry) {
        if (entry.nOffset < 0 || entry.nLength <= 0 || entry.nOffset + entry.nLength > static_cast<int64_t>(size))
            std::abort();
    });
    close(fd);
    if (scan.strError.empty() && (scan.nWholeBytes < 0 || scan.nWholeBytes > scan.nFileBytes ||
                                  scan.nFileBytes != static_cast<int64_t>(size)))
        std::abort();
    return 0;
}
