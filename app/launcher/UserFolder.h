#pragma once
#include <filesystem>
#include <system_error>

// Each user works in an application folder of their own:
// ${XDG_DATA_HOME:-$HOME/.local/share}/Trawlex. An XDG_DATA_HOME that is empty or
// relative does not count. Empty when neither variable gives a folder.
std::filesystem::path UserAppFolder(const char* szXdgDataHome, const char* szHome);

// Creates the user's folder and copies into it every file of the shipped folder, at
// any depth, that it does not hold yet: what the user already has is never replaced.
bool FillUserFolder(const std::filesystem::path& shipped, const std::filesystem::path& user, std::error_code& ec);
