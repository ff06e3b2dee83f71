#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FileHash.h"
#include "Destination.h"

// A stretch of a saved file to write anew: [nStart, nStart + nLength) becomes strText
// followed by the last nTail bytes of the old stretch (its "#...").
struct CFileSplice {
    uint32_t nStart = 0;
    uint32_t nLength = 0;
    uint32_t nTail = 0;
    std::string strText;
};

struct CSpliced {
    CSaveResult result;
    // The file was not the one the splices were made for (hash): it is left as it is, as
    // a run stopped after writing it anew would have left it.
    bool bAlreadyDone = false;
    uint64_t nHash = 0;                 // of the file as it is now
    std::vector<uint32_t> newLengths;   // of each splice's stretch, written or not
};

// Writes the file at the local path anew with the splices (in order of nStart, none
// overlapping the one before or passing the end), block by block so that memory does
// not follow the file's size, through a temporary file that takes its place, but only
// when the file's hash is nExpectedHash.
CSpliced SpliceFile(CDestination& destination, std::string_view localPath, const std::vector<CFileSplice>& splices,
                    uint64_t nExpectedHash);
