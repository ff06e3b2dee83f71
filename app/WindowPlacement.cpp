/*
 * Stores the window's size and state as one line of three integers and reads it back. Text that
 * fails to parse or falls outside the accepted ranges gives no placement, so the window starts at
 * its first size.
 */
#include "WindowPlacement.h"

#include <sstream>

#include "ParamStore.h"

namespace {
constexpr size_t kMaxFileSize = 100;
constexpr int kMaxSide = 100000;  // pixels: beyond any screen
}  // namespace

std::optional<CWindowPlacement> ReadWindowPlacement(const std::string& strFolder)
{
    std::string text;
    if (!CParamStore().ReadText(kWindowPlacementFile, strFolder, text, kMaxFileSize))
        return std::nullopt;
    std::istringstream in(text);
    CWindowPlacement placement;
    int nMaximised = -1;
    // For example "800 600 1" gives 800 by 600, maximised. "0 600 1", "800 600 2" and "800 600"
    // each give nothing.
    if (!(in >> placement.nWidth >> placement.nHeight >> nMaximised) || placement.nWidth <= 0 ||
        placement.nHeight <= 0 || placement.nWidth > kMaxSide || placement.nHeight > kMaxSide ||
        (nMaximised != 0 && nMaximised != 1))
        return std::nullopt;
    placement.bMaximised = nMaximised == 1;
    return placement;
}

void WriteWindowPlacement(const std::string& strFolder, const CWindowPlacement& placement)
{
    const std::string line = std::to_string(placement.nWidth) + " " + std::to_string(placement.nHeight) + " " +
                             (placement.bMaximised ? "1" : "0") + "\n";
    CParamStore store;
    // The line is appended only after CreateEmpty succeeds; any failure is dropped without a word,
    // as the header allows.
    if (store.CreateEmpty(kWindowPlacementFile, strFolder))
        store.Append(line, kWindowPlacementFile, strFolder);
}
