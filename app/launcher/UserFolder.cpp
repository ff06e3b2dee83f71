/*
 * Picks the user's folder from the two environment values and fills it from the shipped folder.
 */
#include "UserFolder.h"

namespace fs = std::filesystem;

fs::path UserAppFolder(const char* szXdgDataHome, const char* szHome)
{
    if (szXdgDataHome && fs::path(szXdgDataHome).is_absolute())
        return fs::path(szXdgDataHome) / "Trawlex";
    if (szHome && *szHome)
        return fs::path(szHome) / ".local" / "share" / "Trawlex";
    return {};
}

bool FillUserFolder(const fs::path& shipped, const fs::path& user, std::error_code& ec)
{
    fs::create_directories(user, ec);
    if (ec)
        return false;
    // recursive descends into subfolders, and skip_existing leaves the user's files as they are. A
    // failure partway keeps the files already copied.
    fs::copy(shipped, user, fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
    return !ec;
}
