#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FileSaver.h"

// A stretch of a saved file to write anew: [nStart, nStart + nLength) becomes strText,
// followed, when bKeepFragment, by the "#..." the old stretch ends with.
struct CFileSplice {
    uint32_t nStart = 0;
    uint32_t nLength = 0;
    std::string strText;
    bool bKeepFragment = false;
};

// Writes the file at the local path anew with the splices (in order of nStart; one that
// overlaps the one before, or passes the end, is left out), block by block so that
// memory does not follow the file's size, through a temporary file that takes its place.
[[nodiscard]] CSaveResult SpliceFile(CDestination& destination, std::string_view localPath,
                                     const std::vector<CFileSplice>& splices);
