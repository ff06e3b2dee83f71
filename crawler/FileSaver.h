#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Where a capture writes: below the destination root, never outside it. A file is
// written whole or not at all: its bytes go to a temporary file in the destination's
// ".trawlex-partial" folder, which is renamed into place once complete. That folder is
// emptied at the start and the end of every capture into the destination, so nothing a
// broken-off capture left behind stays.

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

// True when the copy at the local path (below the destination root) can be read.
bool ExistsLocally(std::string_view destRoot, std::string_view localPath);

// Removes the temporary files a capture into this destination left behind.
void ClearPartialFiles(std::string_view destRoot);

// One file being received. Nothing is created before the first Write; the temporary
// file goes when the object does, unless Commit moved it into place.
class CPartialFile {
public:
    explicit CPartialFile(std::string destRoot);
    ~CPartialFile();
    CPartialFile(const CPartialFile&) = delete;
    CPartialFile& operator=(const CPartialFile&) = delete;

    // 0, or the errno of the failed write.
    [[nodiscard]] int Write(std::string_view data);
    int64_t Size() const { return m_nSize; }
    // Puts the file at the local path, unless a readable file is already there (Existed)
    // and bReplace is false.
    [[nodiscard]] CSaveResult Commit(std::string_view localPath, bool bReplace = false);

private:
    int Open();

    std::string m_strDestRoot;
    std::string m_strTemp;
    int m_fd = -1;
    int64_t m_nSize = 0;
};

// The content as the file at the local path, through a CPartialFile; an existing file
// is kept (Existed).
[[nodiscard]] CSaveResult SaveContent(std::string_view destRoot, std::string_view localPath,
                                      std::string_view content);
// The same, putting the content in place of the file that is there.
[[nodiscard]] CSaveResult ReplaceContent(std::string_view destRoot, std::string_view localPath,
                                         std::string_view content);
// The whole file at the local path; false when it cannot be read.
bool ReadLocalFile(std::string_view destRoot, std::string_view localPath, std::string& text);
