/*
 * Creates nested folders one component at a time and copies a file into a folder that is created
 * first; errors go into ignored error codes, and only the returned flags report outcomes.
 */
#include "DirTools.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

bool CDirTools::MakeDirs(std::string_view path)
{
    int created = 0;
    fs::path partial;
    for (const fs::path& part : fs::path(path)) {
        partial /= part;
        // An empty component comes from a trailing slash; the root needs no creating.
        if (part.empty() || part == "/")
            continue;
        std::error_code ec;
        if (fs::create_directory(partial, ec))
            ++created;
    }
    // Counts only folders this call created, so existing folders and failures alike leave it zero.
    return created == 0;
}

bool CDirTools::CopyInto(std::string_view srcFolder, std::string_view srcName, std::string_view dstFolder,
                         std::string_view dstName)
{
    MakeDirs(dstFolder);
    std::error_code ec;
    fs::path target = fs::path(dstFolder) / dstName;
    // The result of MakeDirs is not checked; copy_file then reports a missing folder.
    return fs::copy_file(fs::path(srcFolder) / srcName, target, fs::copy_options::overwrite_existing, ec) && !ec;
}
