// The uninstall log from any file: veskclean's reader against a plain reading of the
// whole text (lines end at LF, a CR before the LF goes, a line keeps its first 499
// characters and is marked when it had more), three lines first and nothing beyond
// them; then the removal plan of those lines names two absolute trees, neither the root.
// The plan only looks at the file system; nothing is removed here.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string_view>
#include <vector>

#include "UninstallLog.h"
#include "Veskclean.h"

namespace {

std::vector<LogLine> PlainReading(std::string_view text)
{
    std::vector<LogLine> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back({std::string(line.substr(0, kLogLineLimit)), line.size() > kLogLineLimit});
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A file in memory reads like the log on disk.
    std::vector<char> bytes(data, data + size);
    bytes.push_back('\0');  // somewhere to point for an empty file
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(fmemopen(bytes.data(), size, "r"), &std::fclose);
    if (!f)
        std::abort();

    std::vector<LogLine> lines = ReadLogLines(f.get(), 3);
    const std::vector<LogLine> first(lines);
    for (std::optional<LogLine> line = ReadLogLine(f.get()); line; line = ReadLogLine(f.get()))
        lines.push_back(std::move(*line));
    const std::vector<LogLine> expected = PlainReading(std::string_view(bytes.data(), size));
    if (lines != expected || first.size() != std::min<size_t>(3, expected.size()))
        std::abort();

    std::vector<std::string> texts;
    for (const LogLine& line : first)
        texts.push_back(line.text);
    std::ostringstream err;
    if (const std::optional<RemovalPlan> plan = PlanRemoval(texts, err)) {
        for (const std::filesystem::path& p : {plan->first, plan->second})
            if (!p.is_absolute() || NamesRoot(p))
                std::abort();
    } else if (err.str().empty()) {
        std::abort();
    }
    return 0;
}
