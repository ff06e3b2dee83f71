/*
 * Runs the warcio checker script under Node.js and turns its tab-separated output into records,
 * read errors and per-index results for the archive tests. RunChecker builds one shell command
 * from the module folder, the script, a subcommand and the quoted file names, captures the
 * script's output and error output together, and throws when warcio is absent, node cannot be
 * started or the command exits nonzero. ReadWithWarcio and CheckIndexesWithWarcio each make one
 * such run, split its lines and throw on any line they do not expect.
 */
#include "WarcioReader.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace {

// Wraps text in single quotes for the shell, writing each quote inside as '\'' so that it closes,
// escapes and reopens; e.g. it's becomes 'it'\''s'.
std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::vector<std::string> RunChecker(const std::string& command, const std::vector<std::string>& files)
{
    // warcio counts as installed when its package.json is in the module folder.
    if (!std::filesystem::exists(std::filesystem::path(WARCIO_MODULES) / "warcio" / "package.json"))
        throw std::runtime_error("warcio is not installed: npm install --prefix " +
                                 std::filesystem::path(WARCIO_MODULES).parent_path().string() +
                                 " warcio (./build.sh test does)");
    std::string line = "NODE_PATH=";
    line.append(Quoted(WARCIO_MODULES)).append(" node ").append(Quoted(WARCIO_CHECK_SCRIPT));
    line.append(" ").append(command);
    for (const std::string& file : files)
        line.append(" ").append(Quoted(file));
    // Error output is merged in so that a failure message carries node's own errors; the pclose
    // deleter closes the pipe on any early exit.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((line + " 2>&1").c_str(), "r"), pclose);
    if (!pipe)
        throw std::runtime_error("cannot run node");
    std::string output;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        output.append(buffer, n);
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string text; std::getline(in, text);)
        lines.push_back(text);
    // The pipe is released and closed by hand to read the exit status, once all output has been
    // read to its end.
    if (pclose(pipe.release()) != 0)
        throw std::runtime_error("the warcio checker failed:\n" + output);
    return lines;
}

std::vector<std::string> Columns(const std::string& line)
{
    std::vector<std::string> columns;
    std::istringstream in(line);
    for (std::string column; std::getline(in, column, '\t');)
        columns.push_back(column);
    return columns;
}

}  // namespace

CWarcioRead ReadWithWarcio(const std::vector<std::string>& files)
{
    CWarcioRead read;
    for (const std::string& line : RunChecker("records", files)) {
        std::vector<std::string> c = Columns(line);
        // An error line is "error", a tab, then "FILE message"; substr(6) drops those first six
        // characters.
        if (!c.empty() && c[0] == "error") {
            read.errors.push_back(line.substr(6));
            continue;
        }
        // Any other line must have exactly the 14 fields of a CReadRecord, in declaration order;
        // stoll throws when the offset is not a number.
        if (c.size() != 14)
            throw std::runtime_error("the warcio checker said: " + line);
        read.records.push_back({c[0], std::stoll(c[1]), c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11],
                                c[12], c[13]});
    }
    return read;
}

std::vector<std::vector<std::string>> CheckIndexesWithWarcio(const std::vector<std::string>& cdxjFiles)
{
    std::vector<std::vector<std::string>> results;
    for (const std::string& line : RunChecker("index", cdxjFiles)) {
        // An "index" header line opens the next index's group, and the lines that follow belong to
        // it; a line before any header is unexpected.
        if (line.starts_with("index\t"))
            results.emplace_back();
        else if (!results.empty())
            results.back().push_back(line);
        else
            throw std::runtime_error("the warcio checker said: " + line);
    }
    return results;
}
