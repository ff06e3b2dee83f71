#include "Veskclean.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "UninstallLog.h"

namespace fs = std::filesystem;

bool NamesRoot(const fs::path& path)
{
    // The lexical form catches "/.." and "//"; the resolved form catches links.
    std::error_code ec;
    fs::path lexical = fs::absolute(path, ec).lexically_normal();
    // Example: "/tmp/.." normalises to "/", whose relative part is empty.
    if (!ec && lexical.relative_path().empty())
        return true;
    // weakly_canonical follows links, so a link to "/" resolves to "/" too.
    fs::path resolved = fs::weakly_canonical(path, ec);
    return !ec && resolved.relative_path().empty();
}

namespace {

// The names between the slashes, without the empty ones that "//" or a final "/" give.
std::vector<std::string_view> Components(std::string_view path)
{
    std::vector<std::string_view> names;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        if (!name.empty())
            names.push_back(name);
        // Example: "/a//b/" gives "a" and "b".
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return names;
}

bool HasDotComponent(std::string_view path)
{
    std::vector<std::string_view> names = Components(path);
    return std::any_of(names.begin(), names.end(), [](std::string_view n) { return n == "." || n == ".."; });
}

// The path with every symbolic link on its way resolved, as far as it exists; nothing
// when that cannot be found out.
std::optional<fs::path> RealLocation(const fs::path& path)
{
    std::error_code ec;
    fs::path real = fs::weakly_canonical(path, ec);
    if (ec)
        return std::nullopt;
    return real;
}

}  // namespace

std::optional<RemovalPlan> PlanRemoval(const std::vector<std::string>& lines, std::ostream& err)
{
    if (lines.size() < 3) {
        err << "the uninstall log holds fewer than three lines: nothing removed\n";
        return std::nullopt;
    }
    for (size_t i = 0; i < 3; ++i) {
        if (lines[i].empty()) {
            err << "line " << i + 1 << " of the uninstall log is empty: nothing removed\n";
            return std::nullopt;
        }
    }
    RemovalPlan plan{lines[2] + "/" + lines[1], lines[0]};
    // The root test comes before the other path tests, so a root spelt with "." or "..", as "/tmp"
    // + "/" + "..", is refused with the root as its reason.
    for (const fs::path& p : {plan.first, plan.second}) {
        if (NamesRoot(p)) {
            err << "the uninstall log names the file-system root (" << p.string() << "): nothing removed\n";
            return std::nullopt;
        }
    }
    for (size_t i : {0, 2}) {
        if (lines[i].front() != '/') {
            err << "line " << i + 1 << " of the uninstall log is not an absolute path (" << lines[i]
                << "): nothing removed\n";
            return std::nullopt;
        }
    }
    for (size_t i = 0; i < 3; ++i) {
        if (HasDotComponent(lines[i])) {
            err << "line " << i + 1 << " of the uninstall log holds a \".\" or \"..\" component (" << lines[i]
                << "): nothing removed\n";
            return std::nullopt;
        }
    }
    for (const fs::path& p : {plan.first, plan.second}) {
        std::optional<fs::path> real = RealLocation(p);
        if (!real) {
            err << "cannot find where " << p.string() << " leads: nothing removed\n";
            return std::nullopt;
        }
        // Compared name by name, so doubled or final slashes alone are no difference, while a link
        // on the way changes the names.
        if (Components(real->string()) != Components(p.string())) {
            err << "the uninstall log names " << p.string() << ", which a symbolic link on its way makes "
                << real->string() << ": nothing removed\n";
            return std::nullopt;
        }
    }
    return plan;
}

bool RemoveTree(const fs::path& p, std::ostream& err)
{
    std::error_code ec;
    // remove_all reports no error for a path that does not exist, so a tree already gone counts as
    // removed.
    fs::remove_all(p, ec);
    if (ec)
        err << "cannot remove " << p.string() << ": " << ec.message() << '\n';
    return !ec;
}

int RunVeskclean(const char* windir, std::ostream& out, std::ostream& err, const TreeRemover& remove)
{
    if (!windir)
        return 0;
    std::string logPath = std::string(windir) + "/kv31.log";
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> log(std::fopen(logPath.c_str(), "r"), &std::fclose);
    if (!log) {
        err << "open failed on input file: " << std::strerror(errno) << '\n';
        return 1;
    }
    out << "open succeeded on input file\n";

    std::vector<LogLine> lines = ReadLogLines(log.get(), 3);
    // A short list alone cannot tell the end of the file from a failed read, hence ferror.
    if (std::ferror(log.get())) {
        err << "cannot read " << logPath << ": nothing removed\n";
        return 1;
    }
    std::vector<std::string> texts;
    for (const LogLine& line : lines) {
        if (line.tooLong) {
            // texts holds the lines before this one, so its size plus 1 is this line's number.
            err << "line " << texts.size() + 1 << " of the uninstall log is longer than " << kLogLineLimit
                << " characters: nothing removed\n";
            return 1;
        }
        texts.push_back(line.text);
    }
    std::optional<RemovalPlan> plan = PlanRemoval(texts, err);
    if (!plan)
        return 1;
    // Both are attempted, as each stands on its own.
    bool firstGone = remove(plan->first, err);
    bool secondGone = remove(plan->second, err);
    return firstGone && secondGone ? 0 : 1;
}
