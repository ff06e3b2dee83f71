/*
 * Writes capture files below a root folder that is held open as a descriptor. A file's bytes go
 * through a CPartialFile into a uniquely named temporary in the partial-files folder, and MoveIn
 * then renames that temporary to its place with renameat2, replacing an existing file only when
 * asked. Every local path is first reduced by PathBelow, then reached through OpenBeneath or
 * MakeFoldersBeneath, so a ".." or a link cannot lead out of the root. Moves and folder creations
 * raise a change count, which Sync compares with the count its last good sync covered. The
 * partial-files folder descriptor is made on first use under a mutex, lent to every temporary, and
 * dropped by ClearPartialFiles.
 */
#include "Destination.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "Beneath.h"
#include "FileHash.h"

namespace fs = std::filesystem;

namespace {

// One count for the process: destinations of one root made side by side never pick
// the same temporary name.
std::atomic<unsigned> s_nTemporaries{0};

}  // namespace

bool CSaveResult::Fatal() const
{
    // These four errors concern the whole file system rather than one file, so retrying the next
    // file is pointless.
    return outcome == Failed && (nError == ENOSPC || nError == EDQUOT || nError == EIO || nError == EROFS);
}

std::string CSaveResult::Reason() const
{
    switch (nError) {
    case 0:
    // PathBelow rejections reach here as EXDEV from Open and MakeFolder but as 0 from MoveIn, so
    // both read the same.
    case EXDEV: return "outside destination";
    case ELOOP: return "symbolic link in the way";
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

void NoteUnwritten(std::vector<std::string>& unwritten, std::string_view localPath, const CSaveResult& failure)
{
    std::string note(localPath);
    note += ": ";
    note += failure.Reason();
    // Linear search: the same path with the same reason is listed once, while the same path with a
    // different reason is listed again.
    if (std::find(unwritten.begin(), unwritten.end(), note) == unwritten.end())
        unwritten.push_back(std::move(note));
}

CDestination::CDestination(std::string root) : m_strRoot(std::move(root)), m_pid(getpid())
{
    // The descriptor only anchors the later *at calls; links on the way to the root itself are
    // followed here.
    m_root = CFd(open(m_strRoot.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    // Only a missing root is created; any other error stays in m_root, and every later call
    // returns it.
    if (!m_root && m_root.Error() == ENOENT) {
        std::error_code ec;
        // ec is ignored: a failure shows as the second open failing.
        fs::create_directories(m_strRoot, ec);
        m_root = CFd(open(m_strRoot.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
}

std::optional<std::string> PathBelow(std::string_view path)
{
    std::vector<std::string_view> names;
    std::string_view last;
    // Runs one step past the last slash so the final name is seen, even when empty; "a/" ends with
    // an empty last and is rejected. A leading "/" only yields an empty name, so "/etc/x" gives
    // "etc/x" below the root.
    for (size_t at = 0; at <= path.size();) {
        const size_t slash = std::min(path.find('/', at), path.size());
        last = path.substr(at, slash - at);
        // "../x" fails at once with no name to pop, and "a/./b/../c" keeps [a, c].
        if (last == "..") {
            if (names.empty())
                return std::nullopt;
            names.pop_back();
        } else if (!last.empty() && last != ".") {
            names.push_back(last);
        }
        at = slash + 1;
    }
    // A path that ends on ".." names a folder, not a file: "a/b/.." keeps [a] yet fails here.
    if (names.empty() || last.empty() || last == "." || last == "..")
        return std::nullopt;
    std::string joined(names.front());
    for (size_t i = 1; i < names.size(); ++i)
        (joined += '/') += names[i];
    return joined;
}


CFd CDestination::Open(std::string_view localPath, int flags) const
{
    const std::optional<std::string> below = PathBelow(localPath);
    // EXDEV matches what OpenBeneath gives for a ".." that climbs out.
    if (!below)
        return CFd::Failed(EXDEV);
    if (!m_root)
        return CFd::Failed(m_root.Error());
    return OpenBeneath(m_root.Get(), *below, flags);
}

bool CDestination::Holds(std::string_view localPath) const
{
    // Only looked at, not opened for reading: cheaper, and never blocked by a named pipe.
    const CFd file = Open(localPath, O_PATH);
    struct stat st;
    // A folder, pipe or device is not a held file; a link at the name fails to open with ELOOP.
    return file && fstat(file.Get(), &st) == 0 && S_ISREG(st.st_mode);
}

CFd CDestination::MakeFolder(std::string_view localPath) const
{
    const std::optional<std::string> below = PathBelow(localPath);
    if (!below)
        return CFd::Failed(EXDEV);
    if (!m_root)
        return CFd::Failed(m_root.Error());
    CFd folder = MakeFoldersBeneath(m_root.Get(), *below);
    // Counted even when nothing was made or the call failed, so Sync may run without need but
    // never skips a made folder.
    NoteChange();
    return folder;
}

int CDestination::Sync()
{
    if (!m_root)
        return m_root.Error();
    // What changes from here on is for the next sync.
    const uint64_t nChanges = m_nChanges.load(std::memory_order_acquire);
    // Equal counts mean no move and no folder since the last good sync.
    if (nChanges == m_nSynced)
        return 0;
    // syncfs gets a descriptor opened for reading, since m_root is O_PATH.
    const CFd root = OpenBeneath(m_root.Get(), ".", O_RDONLY | O_DIRECTORY);
    if (!root)
        return root.Error();
    if (syncfs(root.Get()) != 0)
        return errno;
    // Advanced only on success, so a failed sync is tried again. Changes counted after the load
    // stay above m_nSynced.
    m_nSynced = nChanges;
    return 0;
}

CFd CDestination::OpenTemporary(std::string& name, int& folder)
{
    {
        std::lock_guard lock(m_partialMutex);
        // A failed attempt is stored as a failed CFd, so the next call tries again.
        if (!m_partial)
            m_partial = m_root ? MakeFoldersBeneath(m_root.Get(), kPartialFolder) : CFd::Failed(m_root.Error());
        if (!m_partial)
            return CFd::Failed(m_partial.Error());
        // The raw descriptor is lent out. It stays valid only while m_partial holds it, which is
        // why ClearPartialFiles must not run while a file is received.
        folder = m_partial.Get();
    }
    for (;;) {
        // For example "1234-7". The process-wide counter moves on past a name that another run
        // with the same pid left, and O_EXCL catches the clash.
        name = std::to_string(m_pid) + "-" + std::to_string(s_nTemporaries++);
        CFd file(openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        // Any error other than a name clash ends the loop.
        if (file || file.Error() != EEXIST)
            return file;
    }
}

CSaveResult CDestination::MoveIn(int folder, const std::string& name, std::string_view localPath, bool bReplace)
{
    const std::optional<std::string> below = PathBelow(localPath);
    // Error 0 reads as "outside destination".
    if (!below)
        return {CSaveResult::Failed, 0};
    const size_t slash = below->rfind('/');
    // For "h:80/d/n", the folder is "h:80/d" and the target is "n"; with no slash, npos + 1 is 0
    // and the whole path is the target.
    const std::string target = below->substr(slash + 1);
    CFd targetFolder;
    if (slash != std::string::npos) {
        targetFolder = MakeFoldersBeneath(m_root.Get(), std::string_view(*below).substr(0, slash));
        if (!targetFolder)
            return {CSaveResult::Failed, targetFolder.Error()};
    }
    const int at = targetFolder ? targetFolder.Get() : m_root.Get();
    // A link at the name is neither written through nor replaced.
    if (bReplace && IsLink(at, target))
        return {CSaveResult::Failed, ELOOP};
    // Never over a file that is there, unless asked: the check and the move are one.
    const int moved = renameat2(folder, name.c_str(), at, target.c_str(), bReplace ? 0 : RENAME_NOREPLACE);
    // Saved before NoteChange can touch errno.
    int error = errno;
    // Counted whatever the outcome of the rename.
    NoteChange();
    if (moved == 0)
        return {CSaveResult::Written, 0};
    if (error == EEXIST) {
        struct stat st;
        // Without AT_SYMLINK_NOFOLLOW, a link would be judged by what it points to. If fstatat
        // fails, the error stays EEXIST.
        if (fstatat(at, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            error = S_ISREG(st.st_mode) ? 0 : S_ISLNK(st.st_mode) ? ELOOP : EISDIR;
        if (error == 0)
            return {CSaveResult::Existed, 0};
    }
    return {CSaveResult::Failed, error};
}

CSaveResult CDestination::Save(std::string_view localPath, std::string_view content, bool bReplace, uint64_t* pHash)
{
    // Hashing is skipped when no one wants the hash.
    CPartialFile file(*this, pHash ? CPartialFile::Hashing::On : CPartialFile::Hashing::Off);
    const int error = file.Write(content);
    // Set even on failure, covering the bytes written before it.
    if (pHash)
        *pHash = file.Hash();
    if (error)
        return {CSaveResult::Failed, error};
    return file.Commit(localPath, bReplace);
}

std::optional<CSaveResult> CDestination::CopyIn(const std::string& source, std::string_view localPath)
{
    CFd in(open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in)
        return std::nullopt;
    // Compared first, when small enough: a larger file is copied again.
    constexpr size_t kMaxCompared = size_t{1} << 20;
    std::string wanted, there;
    CFd held = OpenToRead(localPath);
    // ReadUpTo takes one byte more than asked, so an existing file longer than the source yields a
    // longer `there` and no match. For example, a 10-byte source against a 12-byte file gives 11
    // bytes.
    if (held && in.ReadUpTo(kMaxCompared, wanted) == 0 && wanted.size() <= kMaxCompared &&
        held.ReadUpTo(wanted.size(), there) == 0 && there == wanted)
        return CSaveResult{CSaveResult::Written, 0};
    // The comparison consumed the source, so it is read again from its start.
    if (lseek(in.Get(), 0, SEEK_SET) != 0)
        return std::nullopt;
    CPartialFile file(*this);
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t n = read(in.Get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return file.Commit(localPath, true);
        if (int error = file.Write(std::string_view(buffer.data(), static_cast<size_t>(n))))
            return CSaveResult{CSaveResult::Failed, error};
    }
}

CFd CDestination::OpenToRead(std::string_view localPath) const
{
    return Open(localPath, O_RDONLY | O_NONBLOCK);  // a named pipe does not hold the capture
}

void CDestination::ClearPartialFiles()
{
    std::lock_guard lock(m_partialMutex);
    // The descriptor is dropped first so the next OpenTemporary makes the folder again.
    m_partial = CFd();
    // What cannot go now (a file in use elsewhere) goes at the next capture.
    if (m_root)
        (void)RemoveEntry(m_root.Get(), std::string(kPartialFolder));
}

CPartialFile::~CPartialFile()
{
    // Commit clears the name only after Written, so the temporary also goes after Existed or
    // Failed. m_nFolder belongs to the destination, which must still hold it.
    if (!m_strTemp.empty())
        unlinkat(m_nFolder, m_strTemp.c_str(), 0);
}

int CPartialFile::Write(std::string_view data)
{
    if (!m_file && !(m_file = m_destination.OpenTemporary(m_strTemp, m_nFolder))) {
        // Cleared so the destructor and OpenToRead do not use a name that was never created.
        m_strTemp.clear();
        return m_file.Error();
    }
    if (int error = m_file.WriteAll(data))
        return error;
    // Counted only after the whole piece is written.
    m_nSize += static_cast<int64_t>(data.size());
    if (m_bHashed)
        m_nHash = HashOn(m_nHash, data);
    return 0;
}

CFd CPartialFile::OpenToRead() const
{
    if (m_strTemp.empty())
        return CFd::Failed(EBADF);
    // The temporary's own name is opened without following a link.
    return CFd(openat(m_nFolder, m_strTemp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
}

CSaveResult CPartialFile::Commit(std::string_view localPath, bool bReplace)
{
    // A file that was never written is created empty, so an empty body still lands.
    if (int error = m_file ? 0 : Write({}))
        return {CSaveResult::Failed, error};
    // Closed before the move so a delayed write error fails the save instead of placing a damaged
    // file.
    if (int error = m_file.Close())
        return {CSaveResult::Failed, error};
    const CSaveResult result = m_destination.MoveIn(m_nFolder, m_strTemp, localPath, bReplace);
    if (result.outcome == CSaveResult::Written)
        m_strTemp.clear();
    return result;
}
