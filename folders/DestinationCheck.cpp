/*
 * Tells, without creating or changing anything, why a folder could not receive a capture.
 * DestinationProblem walks up from the folder to the nearest part of its path that exists, then
 * judges that part: it must be a folder, and the process must be able to write into it and search
 * it. The reason says whether it is the folder itself or a parent that fails.
 */
#include "DestinationCheck.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Double quotes around the path, with nothing inside escaped; used only in messages.
std::string Quoted(const fs::path& path)
{
    std::string quoted = "\"";
    quoted += path.string();
    quoted += '"';
    return quoted;
}

}  // namespace

std::optional<std::string> DestinationProblem(std::string_view folder)
{
    const fs::path target(folder);
    // The nearest part of the path that exists: the folder itself, or a parent.
    fs::path existing = target;
    fs::file_status status;
    // Climbs while the path is not found and still has a relative part; e.g. for /x/y/z with only
    // /x existing it stops at /x, and a relative path none of whose parts exist ends empty, tested
    // as ".".
    for (;;) {
        std::error_code ec;
        status = fs::status(existing.empty() ? fs::path(".") : existing, ec);
        if (status.type() != fs::file_type::not_found || !existing.has_relative_path())
            break;
        existing = existing.parent_path();
    }
    if (existing.empty())
        existing = ".";
    const bool bItself = existing == target;
    switch (status.type()) {
    case fs::file_type::directory:
        break;
    // fs::status reports none when it fails for a reason other than absence, such as a parent that
    // cannot be searched.
    case fs::file_type::none:
    case fs::file_type::not_found:
        return bItself ? "it cannot be reached" : "it cannot be made: " + Quoted(existing) + " cannot be reached";
    default:
        return bItself ? "it is a file, not a folder"
                       : "it cannot be made: " + Quoted(existing) + " is a file, not a folder";
    }
    // Write and search rights are both needed, either to create the folder or to write files into
    // it.
    if (::access(existing.c_str(), W_OK | X_OK) != 0) {
        const std::string reason = std::strerror(errno);
        return bItself ? "the folder cannot be written (" + reason + ")"
                       : "it cannot be made in " + Quoted(existing) + " (" + reason + ")";
    }
    return std::nullopt;
}
