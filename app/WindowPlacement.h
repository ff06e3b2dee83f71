#pragma once
#include <optional>
#include <string>

// The main window's size and maximised state, kept from one start to the next in the
// application folder's "_window.txt": one line "WIDTH HEIGHT MAXIMISED" (pixels, 0 or 1).
struct CWindowPlacement {
    int nWidth = 0;
    int nHeight = 0;
    bool bMaximised = false;

    bool operator==(const CWindowPlacement&) const = default;
};

inline constexpr const char* kWindowPlacementFile = "_window.txt";

// What the file in the folder holds; nothing when it is missing or not of that form.
std::optional<CWindowPlacement> ReadWindowPlacement(const std::string& strFolder);
[[nodiscard]] bool WriteWindowPlacement(const std::string& strFolder, const CWindowPlacement& placement);
