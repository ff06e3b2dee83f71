#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// Lines of the uninstall log are read in pieces of at most this many characters.
inline constexpr size_t kLogPieceSize = 499;

// Reads the next line of a log opened for reading, the way a text-mode read of at
// most 499 characters does: a CR LF counts as one LF, a longer line comes back in
// pieces of 499 characters (the rest is the next line), and the line end is removed.
// Nothing when the file is at its end (or a read failed: check ferror).
std::optional<std::string> ReadLogLine(std::FILE* f);

// The next `count` lines, or fewer when the file ends first. Nothing beyond them is read.
std::vector<std::string> ReadLogLines(std::FILE* f, size_t count);
