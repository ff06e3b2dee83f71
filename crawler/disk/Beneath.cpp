#include "Beneath.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// Cleared at the first ENOSYS: that kernel has no openat2, and every walk goes one name
// at a time.
std::atomic<bool> s_bKernelWalk{true};

CFd KernelOpen(int dirFd, const std::string& path, int flags, mode_t mode)
{
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    how.mode = (flags & O_CREAT) != 0 ? mode : 0;  // a mode without O_CREAT is refused
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    long fd;
    do
        fd = syscall(SYS_openat2, dirFd, path.c_str(), &how, sizeof how);
    while (fd < 0 && errno == EINTR);
    return CFd(static_cast<int>(fd));
}

// One name in the folder dirFd, not followed when it is a link.
CFd OpenName(int dirFd, const std::string& name, int flags, mode_t mode)
{
    if (name == "..")
        return CFd::Failed(EXDEV);
    CFd fd(openat(dirFd, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
    // O_DIRECTORY meets a link as "not a folder", and O_PATH opens the link itself:
    // both are a link in the way.
    if ((!fd && fd.Error() == ENOTDIR && IsLink(dirFd, name)) ||
        (fd && (flags & O_PATH) != 0 && (flags & O_DIRECTORY) == 0 && IsLink(dirFd, name)))
        return CFd::Failed(ELOOP);
    return fd;
}

// The walk one name at a time, for a kernel without openat2.
CFd OpenStepByStep(int dirFd, std::string_view path, int flags, mode_t mode)
{
    CFd held;  // the folder reached so far, below dirFd
    int at = dirFd;
    for (size_t start = 0;;) {
        const size_t slash = path.find('/', start);
        const std::string name(path.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos)
            return OpenName(at, name, flags, mode);
        start = slash + 1;
        if (name.empty() || name == ".")
            continue;
        CFd next = OpenName(at, name, O_PATH | O_DIRECTORY, 0);
        if (!next)
            return next;
        held = std::move(next);
        at = held.Get();
    }
}

}  // namespace

bool IsLink(int dirFd, const std::string& name)
{
    struct stat st;
    return fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

CFd OpenBeneath(int dirFd, std::string_view path, int flags, mode_t mode)
{
    if (s_bKernelWalk.load(std::memory_order_relaxed)) {
        CFd fd = KernelOpen(dirFd, std::string(path), flags, mode);
        if (fd || fd.Error() != ENOSYS)
            return fd;
        s_bKernelWalk.store(false, std::memory_order_relaxed);
    }
    return OpenStepByStep(dirFd, path, flags, mode);
}

CFd MakeFoldersBeneath(int dirFd, std::string_view path)
{
    CFd folder = OpenBeneath(dirFd, path, O_PATH | O_DIRECTORY);
    if (folder || folder.Error() != ENOENT)
        return folder;
    // The parent first (most often it is there), then this folder in it. mkdirat never
    // follows a link at its name (EEXIST), and the open after it refuses one.
    const size_t slash = path.rfind('/');
    CFd parent;
    if (slash != std::string_view::npos && !(parent = MakeFoldersBeneath(dirFd, path.substr(0, slash))))
        return parent;
    const int at = parent ? parent.Get() : dirFd;
    const std::string name(path.substr(slash + 1));
    if (mkdirat(at, name.c_str(), 0777) != 0 && errno != EEXIST)
        return CFd::Failed(errno);
    return OpenBeneath(at, name, O_PATH | O_DIRECTORY);
}

int RemoveEntry(int dirFd, const std::string& name)
{
    if (unlinkat(dirFd, name.c_str(), 0) == 0 || errno == ENOENT)
        return 0;
    if (errno != EISDIR)
        return errno;
    CFd folder(openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder)
        return folder.Error();
    DIR* dir = fdopendir(folder.Get());
    if (dir == nullptr)
        return errno;
    folder.Release();  // the stream owns it now
    int error = 0;
    for (const dirent* entry; (entry = readdir(dir)) != nullptr;) {
        const std::string entryName = entry->d_name;
        if (entryName == "." || entryName == "..")
            continue;
        if (const int failed = RemoveEntry(dirfd(dir), entryName); failed != 0 && error == 0)
            error = failed;
    }
    closedir(dir);
    if (unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT && error == 0)
        error = errno;
    return error;
}
