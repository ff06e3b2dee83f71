#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// Lines of the uninstall log hold at most this many characters, line end not counted.
inline constexpr size_t kLogLineLimit = 499;

struct LogLine {
    std::string text;      // the line without its end; its first 499 characters when longer
    bool tooLong = false;  // the line went on past 499 characters

    bool operator==(const LogLine&) const = default;
};

// Reads the next line of a log opened for reading, the way a text-mode read does: a
// CR LF counts as one LF and the line end is removed. A longer line is read to its end
// and marked, never split: its first characters alone could name a parent folder.
// Nothing when the file is at its end (or a read failed: check ferror).
std::optional<LogLine> ReadLogLine(std::FILE* f);

// The next `count` lines, or fewer when the file ends first. Nothing beyond them is read.
std::vector<LogLine> ReadLogLines(std::FILE* f, size_t count);
