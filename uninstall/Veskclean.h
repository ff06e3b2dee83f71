#pragma once
#include <filesystem>
#include <functional>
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

// Checks the three lines of the log before anything is removed. Gives nothing, and a
// reason on `err`, for a log with fewer than three lines or an empty line, and for one
// whose trees are not written as exactly where they are: the root, a relative line 1
// or 3, a "." or ".." component, or a symbolic link on the way (a tree's real location
// must be its written one, so that nothing outside the named folders can go).
std::optional<RemovalPlan> PlanRemoval(const std::vector<std::string>& lines, std::ostream& err);

// Removes one tree (a tree already gone counts as removed); false, with the reason on
// `err`, when it could not.
bool RemoveTree(const std::filesystem::path& path, std::ostream& err);
using TreeRemover = std::function<bool(const std::filesystem::path&, std::ostream&)>;

// The whole program: `windir` is the value of WINDIR (nullptr when it is not set: then
// nothing happens and nothing is printed). Reads "$WINDIR/kv31.log" and removes the
// two trees it names with `remove`, never through a shell; the log stays. A line
// longer than 499 characters refuses the log. Returns the exit status: 0 when both
// trees are gone, 1 when the log cannot be opened or read, is refused, or a removal
// failed.
int RunVeskclean(const char* windir, std::ostream& out, std::ostream& err, const TreeRemover& remove = RemoveTree);
