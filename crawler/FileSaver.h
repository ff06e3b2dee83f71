#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "SiteValues.h"

class CCrawlState;

// The local path of a file of the site: the destination root, the site's folder, the
// relative folder (left out when empty) and the file name ("Index.htm" when empty),
// runs of "/" collapsed.
std::string LocalPath(const CSiteValues& site, std::string_view relFolder, std::string_view file);

// The path with its "." and ".." worked out, when it names a file inside the folder
// `root`; nothing otherwise. Names come from remote pages: this keeps every file the
// crawl touches inside the destination.
std::optional<std::filesystem::path> InsideFolder(std::string_view root, std::string_view path);

// True when the local copy of the file can be opened for reading.
bool ExistsLocally(const CSiteValues& site, std::string_view relFolder, std::string_view file);

// Writes a fetched file to its local path unless a file of that name is already there
// (then the row's column 4 says "<-- Ok"). A file is written whole or not at all. A
// written file counts: g_nSavedFiles, the files and volume counters, and the row's
// columns 3 (size), 4 ("ok") and 5 (path). A path outside the destination is not
// written (column 4 says so); a file that cannot be written leaves no trace.
void SaveFile(CCrawlState& state, std::string_view content, std::string_view relFolder, std::string_view localName,
              int& nRow);
