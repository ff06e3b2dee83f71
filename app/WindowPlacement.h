#pragma once
#include <optional>
#include <string>

// The main window's size and maximised state, kept from one start to the next in the
// application folder's "_window.txt": one line "WIDTH HEIGHT MAXIMISED" (pixels, 0 or 1).
struct CWindowPlacement {
    int nWidth = 0;
    int nHeight = 0;
    bool bMaximised = false;
};

inline constexpr const char* kWindowPlacementFile = "_window.txt";

// What the file in the folder holds; nothing when it is missing or not of that form.
std::optional<CWindowPlacement> ReadWindowPlacement(const std::string& strFolder);
// A placement that cannot be written is not kept: the next start opens at the first
// size, and nothing else is lost, so there is nothing to tell.
void WriteWindowPlacement(const std::string& strFolder, const CWindowPlacement& placement);
