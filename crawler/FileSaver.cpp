/*
 * Writes crawled content under a destination root so that no half-written file ever sits at its
 * final name. CPartialFile writes into a uniquely named file in a partial folder under the root,
 * and Commit renames it to the local path. Every local path goes through InsideFolder, so
 * ExistsLocally, ReadLocalFile, SaveContent and ReplaceContent refuse paths that normalise outside
 * the root. CSaveResult carries the outcome and an errno value, where 0 on failure means the path
 * fell outside.
 */
#include "FileSaver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

bool CSaveResult::Fatal() const
{
    // Only errors that will recur for every later file count as fatal: full disk, quota, I/O error
    // and read-only file system.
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
    default: return std::strerror(nError);
    }
}

std::optional<fs::path> InsideFolder(std::string_view root, std::string_view path)
{
    // The check is lexical and follows no links: "/d/../x" against root "/d" normalises to "/x",
    // relative "../x", and is refused; the root itself gives "." and is refused too.
    fs::path normal = fs::path(path).lexically_normal();
    fs::path relative = normal.lexically_relative(fs::path(root).lexically_normal());
    fs::path name = normal.filename();
    if (relative.empty() || *relative.begin() == ".." || relative == "." || name.empty() || name == "." ||
        name == "..")
        return std::nullopt;
    return normal;
}

namespace {

std::optional<fs::path> LocalFile(std::string_view destRoot, std::string_view localPath)
{
    return InsideFolder(destRoot, std::string(destRoot) + "/" + std::string(localPath));
}

bool CanRead(const fs::path& path)
{
    struct stat st;
    // Only a readable regular file counts; a folder of that name does not.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

}  // namespace

bool ExistsLocally(std::string_view destRoot, std::string_view localPath)
{
    std::optional<fs::path> path = LocalFile(destRoot, localPath);
    return path && CanRead(*path);
}

void ClearPartialFiles(std::string_view destRoot)
{
    std::error_code ec;
    fs::remove_all(fs::path(destRoot) / kPartialFolder, ec);
}

CPartialFile::CPartialFile(std::string destRoot) : m_strDestRoot(std::move(destRoot)) {}

CPartialFile::~CPartialFile()
{
    if (m_fd >= 0)
        close(m_fd);
    if (!m_strTemp.empty())
        unlink(m_strTemp.c_str());
}

int CPartialFile::Open()
{
    static std::atomic<unsigned> s_nTemp{0};
    const fs::path folder = fs::path(m_strDestRoot) / kPartialFolder;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return ec.value();
    // O_EXCL fails on an existing name, so the counter moves on until a free name is found; any
    // other error ends the attempt.
    while (m_fd < 0) {
        m_strTemp = (folder / (std::to_string(getpid()) + "-" + std::to_string(s_nTemp++))).string();
        m_fd = open(m_strTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST) {
            const int error = errno;
            m_strTemp.clear();
            return error;
        }
    }
    return 0;
}

int CPartialFile::Write(std::string_view data)
{
    if (m_fd < 0)
        if (int error = Open())
            return error;
    for (size_t done = 0; done < data.size();) {
        ssize_t n = write(m_fd, data.data() + done, data.size() - done);
        // An interrupted write is retried; a write of zero bytes is reported as EIO so the loop
        // cannot spin.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        done += static_cast<size_t>(n);
        m_nSize += n;
    }
    return 0;
}

CSaveResult CPartialFile::Commit(std::string_view localPath, bool bReplace)
{
    std::optional<fs::path> path = LocalFile(m_strDestRoot, localPath);
    if (!path)
        return {CSaveResult::Failed, 0};
    // Without replace, a readable file already there is kept, and the destructor removes the
    // temporary copy.
    if (!bReplace && CanRead(*path))
        return {CSaveResult::Existed, 0};
    std::error_code ec;
    fs::create_directories(path->parent_path(), ec);
    // A non-folder standing where a folder is needed surfaces as EEXIST and is reported as
    // ENOTDIR.
    if (ec)
        return {CSaveResult::Failed, ec.value() == EEXIST ? ENOTDIR : ec.value()};
    // Empty content never opened a file in Write; Open creates an empty one so empty content is
    // still saved.
    if (m_fd < 0)
        if (int error = Open())
            return {CSaveResult::Failed, error};
    const int fd = m_fd;
    // m_fd is cleared before close so the destructor never closes it again, even when close fails.
    m_fd = -1;
    if (close(fd) != 0)
        return {CSaveResult::Failed, errno};
    if (std::rename(m_strTemp.c_str(), path->c_str()) != 0)
        return {CSaveResult::Failed, errno};
    // Clearing the name keeps the destructor from unlinking the file now at its final place.
    m_strTemp.clear();
    return {CSaveResult::Written, 0};
}

namespace {

CSaveResult WriteContent(std::string_view destRoot, std::string_view localPath, std::string_view content,
                         bool bReplace)
{
    CPartialFile file{std::string(destRoot)};
    if (int error = file.Write(content))
        return {CSaveResult::Failed, error};
    return file.Commit(localPath, bReplace);
}

}  // namespace

CSaveResult SaveContent(std::string_view destRoot, std::string_view localPath, std::string_view content)
{
    return WriteContent(destRoot, localPath, content, false);
}

CSaveResult ReplaceContent(std::string_view destRoot, std::string_view localPath, std::string_view content)
{
    return WriteContent(destRoot, localPath, content, true);
}

bool ReadLocalFile(std::string_view destRoot, std::string_view localPath, std::string& text)
{
    std::optional<fs::path> path = LocalFile(destRoot, localPath);
    std::ifstream in;
    if (path)
        in.open(*path, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An outside path or a failed open gives false; reaching the end sets only eof and fail, so
    // only a bad stream counts as an error.
    return !in.bad();
}
