#pragma once
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Fd.h"
#include "FileHash.h"

// Where a capture writes: below the destination root, never outside it, and never
// through a symbolic link below it (anything in the destination may have been planted
// there; the root itself is the user's choice, and links on the way to it are
// followed). A link on the way is not followed and not replaced: that file is not
// written ("symbolic link in the way").
// A file is written whole or not at all: its bytes go to a temporary file in the
// destination's ".trawlex-partial" folder, which is renamed into place once complete
// (and never over a file that is there, unless asked). That folder is emptied at the
// start and the end of every capture into the destination, so nothing a broken-off
// capture left behind stays.

inline constexpr std::string_view kPartialFolder = ".trawlex-partial";

// What became of a file handed over for saving.
struct CSaveResult {
    enum Outcome { Written, Existed, Failed };
    Outcome outcome = Failed;
    int nError = 0;  // errno of a failure; 0 for a path outside the destination

    // A failure that will fail every later file too: a full disk, a quota, an I/O
    // error, a read-only file system.
    bool Fatal() const;
    // Shortly, for the grid: "disk full", "not a folder", "symbolic link in the way"...
    std::string Reason() const;
};

// Adds "NAME: reason" to a list of files that could not be written whole, unless it is
// there already.
void NoteUnwritten(std::vector<std::string>& unwritten, std::string_view localPath, const CSaveResult& failure);

// A path below a folder with its "." and ".." worked out, its names joined by "/"
// ("a/./b/../c" gives "a/c"); nothing when it climbs out of the folder or names no file
// (empty, or ending with "/", "." or ".."). Names come from remote pages: this keeps
// every file the crawl touches inside the destination. It is called for every file a
// capture writes, so it does its work on the text alone.
std::optional<std::string> PathBelow(std::string_view path);

class CPartialFile;

// The destination of one capture, held open by its root folder's descriptor. Local paths
// are below the root ("host:port/dir/name"). Files may be received (CPartialFile::Write) on one
// thread while others are saved on another; the rest is for one thread at a time.
class CDestination {
public:
    // Opens the root folder, made first (with its parents) when it is missing. When it
    // cannot be opened, every write fails with the reason.
    explicit CDestination(std::string root);

    const std::string& Root() const { return m_strRoot; }
    // True when a file is at the local path. Any thread may ask.
    bool Holds(std::string_view localPath) const;
    // Writes the content at the local path, through a temporary file, unless a file is
    // already there (Existed) and bReplace is false. pHash, when given, gets the hash of
    // what was written (as HashOn gives it).
    [[nodiscard]] CSaveResult Save(std::string_view localPath, std::string_view content, bool bReplace = false,
                                   uint64_t* pHash = nullptr);
    // Copies the file `source` (a path outside the destination) to the local path, in
    // the same way, replacing a file there; a file there with the same bytes stays as it
    // is (a run that changes nothing leaves nothing to make durable). Nothing when the
    // source cannot be read.
    [[nodiscard]] std::optional<CSaveResult> CopyIn(const std::string& source, std::string_view localPath);
    // The file at the local path, open for reading.
    [[nodiscard]] CFd OpenToRead(std::string_view localPath) const;
    // Removes the temporary files a capture into this destination left behind (a
    // partial-files folder that is a link goes as a link). Not while a file is received.
    void ClearPartialFiles();
    // The folder at the local path, made when it is missing (with the folders above it).
    [[nodiscard]] CFd MakeFolder(std::string_view localPath) const;
    // Makes every file written below the root so far durable: written through to the
    // disk, so that a power cut cannot take it back. 0, or the errno. Nothing to do when
    // this object made no change since its last sync that succeeded (a sync of the file
    // system is slow on a busy disk, however little of it is ours).
    [[nodiscard]] int Sync();

private:
    friend class CPartialFile;
    CFd Open(std::string_view localPath, int flags) const;
    // A new temporary file, open for writing: its name and its folder's descriptor.
    CFd OpenTemporary(std::string& name, int& folder);
    // Moves the temporary file `name` of `folder` to the local path.
    CSaveResult MoveIn(int folder, const std::string& name, std::string_view localPath, bool bReplace);

    // Counted once made: files moved in, folders made.
    void NoteChange() const { m_nChanges.fetch_add(1, std::memory_order_acq_rel); }
    mutable std::atomic<uint64_t> m_nChanges{0};
    uint64_t m_nSynced = 0;  // the changes the last good sync covered

    std::string m_strRoot;
    CFd m_root;
    pid_t m_pid;
    std::mutex m_partialMutex;  // files are received on one thread, saved on another
    CFd m_partial;              // the partial-files folder, once made
};

// One file being received. Nothing is created before the first Write; the temporary
// file goes when the object does, unless Commit moved it into place.
class CPartialFile {
public:
    // Whether Hash is kept: it costs a pass over every byte written.
    enum class Hashing { On, Off };
    explicit CPartialFile(CDestination& destination, Hashing hashing = Hashing::On)
        : m_destination(destination), m_bHashed(hashing == Hashing::On)
    {
    }
    ~CPartialFile();
    CPartialFile(const CPartialFile&) = delete;
    CPartialFile& operator=(const CPartialFile&) = delete;

    // 0, or the errno of the failed write.
    [[nodiscard]] int Write(std::string_view data);
    int64_t Size() const { return m_nSize; }
    // A hash of what was written (as HashOn gives it), when kept.
    uint64_t Hash() const { return m_nHash; }
    // What was written, open for reading from its start (EBADF when nothing was).
    [[nodiscard]] CFd OpenToRead() const;
    // Puts the file at the local path, unless a file is already there (Existed) and
    // bReplace is false.
    [[nodiscard]] CSaveResult Commit(std::string_view localPath, bool bReplace = false);

private:
    CDestination& m_destination;
    std::string m_strTemp;  // its name in the partial-files folder
    int m_nFolder = -1;     // that folder, held by the destination
    CFd m_file;
    int64_t m_nSize = 0;
    bool m_bHashed;
    uint64_t m_nHash = kHashStart;
};
