#pragma once
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

// Where a capture writes: below the destination root, never outside it. A file is
// written whole or not at all: its bytes go to a temporary file in the destination's
// ".trawlex-partial" folder, which is renamed into place once complete (and never over
// a file that is there). That folder is emptied at the start and the end of every
// capture into the destination, so nothing a broken-off capture left behind stays.

inline constexpr std::string_view kPartialFolder = ".trawlex-partial";

// What became of a file handed over for saving.
struct CSaveResult {
    enum Outcome { Written, Existed, Failed };
    Outcome outcome = Failed;
    int nError = 0;  // errno of a failure; 0 for a path outside the destination

    // A failure that will fail every later file too: a full disk, a quota, an I/O
    // error, a read-only file system.
    bool Fatal() const;
    // Shortly, for the grid: "disk full", "not a folder", "outside destination"...
    std::string Reason() const;
};

// The path with its "." and ".." worked out, when it names a file inside the folder
// `root`; nothing otherwise. Names come from remote pages: this keeps every file the
// crawl touches inside the destination.
std::optional<std::filesystem::path> InsideFolder(std::string_view root, std::string_view path);

// Removes the temporary files a capture into this destination left behind.
void ClearPartialFiles(std::string_view destRoot);

class CPartialFile;

// The destination of one capture. It remembers the folders it made, and which servers'
// folders were there before the capture, so that most files cost no look on disk
// beyond their own writing. Local paths are below the root ("host:port/dir/name").
// Files may be received (CPartialFile::Write) on one thread while others are saved on
// another; the rest is for one thread at a time.
class CDestination {
public:
    explicit CDestination(std::string root);

    const std::string& Root() const { return m_strRoot; }
    // True when a file is at the local path.
    bool Holds(std::string_view localPath) const;
    // Writes the content at the local path, through a temporary file, unless a file is
    // already there (Existed) and bReplace is false.
    [[nodiscard]] CSaveResult Save(std::string_view localPath, std::string_view content, bool bReplace = false);
    // The whole file at the local path; false when it cannot be read.
    bool Read(std::string_view localPath, std::string& text) const;
    // Makes every file written below the root so far durable: written through to the
    // disk, so that a power cut cannot take it back. 0, or the errno.
    [[nodiscard]] int Sync() const;
    // The file at the local path open for reading: a descriptor the caller closes, or -1
    // with errno set.
    int OpenToRead(std::string_view localPath) const;

private:
    friend class CPartialFile;
    std::optional<std::filesystem::path> FullPath(std::string_view localPath) const;
    // Makes the folder of a full path (once); 0 or the errno.
    int MakeFolderOf(const std::filesystem::path& path);
    // A new temporary file, open for writing; -1 and errno set when it cannot be made.
    int OpenTemporary(std::string& name);

    std::string m_strRoot;
    pid_t m_pid;
    std::atomic<unsigned> m_nTemporaries{0};               // files are received on one thread
    std::unordered_set<std::string> m_folders;  // made, or seen, by this capture
};

// One file being received. Nothing is created before the first Write; the temporary
// file goes when the object does, unless Commit moved it into place.
class CPartialFile {
public:
    explicit CPartialFile(CDestination& destination) : m_destination(destination) {}
    ~CPartialFile();
    CPartialFile(const CPartialFile&) = delete;
    CPartialFile& operator=(const CPartialFile&) = delete;

    // 0, or the errno of the failed write.
    [[nodiscard]] int Write(std::string_view data);
    int64_t Size() const { return m_nSize; }
    // A hash of what was written (as HashOn gives it).
    uint64_t Hash() const { return m_nHash; }
    // Puts the file at the local path, unless a file is already there (Existed) and
    // bReplace is false.
    [[nodiscard]] CSaveResult Commit(std::string_view localPath, bool bReplace = false);

private:
    CDestination& m_destination;
    std::string m_strTemp;
    int m_fd = -1;
    int64_t m_nSize = 0;
    uint64_t m_nHash = 0xcbf29ce484222325ULL;
};
