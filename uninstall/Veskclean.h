#pragma once
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// The two folder trees that the uninstall log names, in the order they are removed.
struct RemovalPlan {
    std::filesystem::path first;   // line 3 + "/" + line 2
    std::filesystem::path second;  // line 1: it may contain the first
};

// True when the path names the file-system root however it is spelt ("/", "//",
// "/..", a link to "/" followed by "/"...).
bool NamesRoot(const std::filesystem::path& path);

// Checks the three lines of the log before anything is removed. A log with fewer
// than three lines, with an empty line, or naming the root gives nothing and a
// reason on `err`.
std::optional<RemovalPlan> PlanRemoval(const std::vector<std::string>& lines, std::ostream& err);

// The whole program: `windir` is the value of WINDIR (nullptr when it is not set: then
// nothing happens and nothing is printed). Reads "$WINDIR/kv31.log" and removes the
// two trees it names with the standard library, never through a shell; the log stays.
// Returns the exit status: 0 when both trees are gone (a tree already gone counts),
// 1 when the log cannot be opened or read, is refused, or a removal failed.
int RunVeskclean(const char* windir, std::ostream& out, std::ostream& err);
