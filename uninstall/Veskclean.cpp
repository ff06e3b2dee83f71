#include "Veskclean.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "UninstallLog.h"

namespace fs = std::filesystem;

bool NamesRoot(const fs::path& path)
{
    // The lexical form catches "/.." and "//"; the resolved form catches links.
    std::error_code ec;
    fs::path lexical = fs::absolute(path, ec).lexically_normal();
    if (!ec && lexical.relative_path().empty())
        return true;
    fs::path resolved = fs::weakly_canonical(path, ec);
    return !ec && resolved.relative_path().empty();
}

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
    for (const fs::path& p : {plan.first, plan.second}) {
        if (NamesRoot(p)) {
            err << "the uninstall log names the file-system root (" << p.string() << "): nothing removed\n";
            return std::nullopt;
        }
    }
    return plan;
}

namespace {

bool RemoveTree(const fs::path& p, std::ostream& err)
{
    std::error_code ec;
    fs::remove_all(p, ec);
    if (ec)
        err << "cannot remove " << p.string() << ": " << ec.message() << '\n';
    return !ec;
}

}  // namespace

int RunVeskclean(const char* windir, std::ostream& out, std::ostream& err)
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

    std::vector<std::string> lines = ReadLogLines(log.get(), 3);
    if (std::ferror(log.get())) {
        err << "cannot read " << logPath << ": nothing removed\n";
        return 1;
    }
    std::optional<RemovalPlan> plan = PlanRemoval(lines, err);
    if (!plan)
        return 1;
    // Both are attempted, as each stands on its own.
    bool firstGone = RemoveTree(plan->first, err);
    bool secondGone = RemoveTree(plan->second, err);
    return firstGone && secondGone ? 0 : 1;
}
