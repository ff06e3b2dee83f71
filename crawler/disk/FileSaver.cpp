/*
 * Saves capture files by full path: the root and the local path are joined as text and checked
 * lexically by InsideFolder. Bytes go through a CPartialFile into a temporary in the partial-files
 * folder, made by the constructor. Commit then makes the parent folder through MakeFolderOf, which
 * remembers the folders it made in m_folders, and renames the file into place. A remembered folder
 * that has since gone is made once more before the rename is retried.
 */
#include "FileSaver.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "FileSplice.h"

namespace fs = std::filesystem;

bool CSaveResult::Fatal() const
{
    return outcome == Failed && (nError == ENOSPC || nError == EDQUOT || nError == EIO || nError == EROFS);
}

std::string CSaveResult::Reason() const
{
    switch (nError) {
    case 0: return "outside destination";
    case ENOSPC: return "disk full";
    case EDQUOT: return "disk quota exceeded";
    case EROFS: return "read-only file system";
    case EIO: return "I/O error";
    case ENOTDIR: return "not a folder";
    case EISDIR: return "a folder has this name";
    case EACCES:
    case EPERM: return "permission denied";
    case ENAMETOOLONG: return "name too long";
    case EEXIST: return "a file of another is there";
    default: return std::strerror(nError);
    }
}

std::optional<fs::path> InsideFolder(std::string_view root, std::string_view path)
{
    // Purely on the text: root "/d" and path "/d/a/../../x" give "/x", whose relative form "../x"
    // is rejected. A trailing "/" leaves an empty filename.
    fs::path normal = fs::path(path).lexically_normal();
    fs::path relative = normal.lexically_relative(fs::path(root).lexically_normal());
    fs::path name = normal.filename();
    if (relative.empty() || *relative.begin() == ".." || relative == "." || name.empty() || name == "." ||
        name == "..")
        return std::nullopt;
    return normal;
}

void ClearPartialFiles(std::string_view destRoot)
{
    std::error_code ec;
    // Errors are ignored; what stays is retried at the next clearing.
    fs::remove_all(fs::path(destRoot) / kPartialFolder, ec);
}

CDestination::CDestination(std::string root) : m_strRoot(std::move(root)), m_pid(getpid())
{
    // Made now, before any thread receives a file into it; a failure shows at the first write.
    std::error_code ec;
    fs::create_directories(fs::path(m_strRoot) / kPartialFolder, ec);
}

std::optional<fs::path> CDestination::FullPath(std::string_view localPath) const
{
    // For example, "/d" + "/" + "h:80/x".
    return InsideFolder(m_strRoot, m_strRoot + "/" + std::string(localPath));
}

bool CDestination::Holds(std::string_view localPath) const
{
    std::optional<fs::path> path = FullPath(localPath);
    struct stat st;
    // lstat: a link at the name is not a held file.
    return path && lstat(path->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int CDestination::MakeFolderOf(const fs::path& path)
{
    const std::string folder = path.parent_path().string();
    // A remembered folder costs no look on disk.
    if (m_folders.contains(folder))
        return 0;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return ec.value() == EEXIST ? ENOTDIR : ec.value();
    m_folders.insert(folder);
    return 0;
}

int CDestination::OpenTemporary(std::string& name)
{
    const fs::path folder = fs::path(m_strRoot) / kPartialFolder;
    for (;;) {
        // A full path, used by open, renameat2 and unlink.
        name = (folder / (std::to_string(m_pid) + "-" + std::to_string(m_nTemporaries++))).string();
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
}

CSaveResult CDestination::Save(std::string_view localPath, std::string_view content, bool bReplace)
{
    CPartialFile file(*this);
    if (int error = file.Write(content))
        return {CSaveResult::Failed, error};
    return file.Commit(localPath, bReplace);
}

bool CDestination::Read(std::string_view localPath, std::string& text) const
{
    std::optional<fs::path> path = FullPath(localPath);
    std::ifstream in;
    if (path)
        in.open(*path, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reaching end of file sets failbit, so only badbit means a failed read.
    return !in.bad();
}

int CDestination::Sync() const
{
    // The root is opened anew on each call.
    const int fd = open(m_strRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = syncfs(fd) == 0 ? 0 : errno;
    close(fd);
    return error;
}

int CDestination::OpenToRead(std::string_view localPath) const
{
    std::optional<fs::path> path = FullPath(localPath);
    if (!path) {
        // A path outside the root fails as EACCES.
        errno = EACCES;
        return -1;
    }
    return open(path->c_str(), O_RDONLY | O_CLOEXEC);
}

CPartialFile::~CPartialFile()
{
    if (m_fd >= 0)
        close(m_fd);
    if (!m_strTemp.empty())
        unlink(m_strTemp.c_str());
}

int CPartialFile::Write(std::string_view data)
{
    if (m_fd < 0 && (m_fd = m_destination.OpenTemporary(m_strTemp)) < 0) {
        m_strTemp.clear();
        return errno;
    }
    for (size_t done = 0; done < data.size();) {
        ssize_t n = write(m_fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        // Only the bytes actually written are hashed, so a short write does not count its unsent
        // part.
        m_nHash = HashOn(m_nHash, data.substr(done, static_cast<size_t>(n)));
        done += static_cast<size_t>(n);
        m_nSize += n;
    }
    return 0;
}

CSaveResult CPartialFile::Commit(std::string_view localPath, bool bReplace)
{
    std::optional<fs::path> path = m_destination.FullPath(localPath);
    // Checked before anything is written, so an outside path creates no temporary.
    if (!path)
        return {CSaveResult::Failed, 0};
    if (int error = m_fd < 0 ? Write({}) : 0)
        return {CSaveResult::Failed, error};
    const int fd = m_fd;
    // Cleared before close, so the destructor never closes it twice.
    m_fd = -1;
    if (close(fd) != 0)
        return {CSaveResult::Failed, errno};
    // Never over a file that is there, unless asked: the check and the move are one.
    const unsigned flags = bReplace ? 0 : RENAME_NOREPLACE;
    int error = m_destination.MakeFolderOf(*path);
    if (error == 0 && renameat2(AT_FDCWD, m_strTemp.c_str(), AT_FDCWD, path->c_str(), flags) != 0)
        error = errno;
    if (error == ENOENT) {
        // A folder this capture made has gone since: made again.
        m_destination.m_folders.erase(path->parent_path().string());
        error = m_destination.MakeFolderOf(*path);
        if (error == 0 && renameat2(AT_FDCWD, m_strTemp.c_str(), AT_FDCWD, path->c_str(), flags) != 0)
            error = errno;
    }
    if (error == EEXIST) {
        struct stat st;
        // stat follows a link, so a link to a regular file counts as Existed. Anything else, or a
        // failed stat, is reported as EISDIR.
        if (stat(path->c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return {CSaveResult::Existed, 0};
        error = EISDIR;
    }
    if (error != 0)
        return {CSaveResult::Failed, error};
    // Cleared so the destructor leaves the moved file in place.
    m_strTemp.clear();
    return {CSaveResult::Written, 0};
}
