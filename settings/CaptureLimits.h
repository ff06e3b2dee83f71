#pragma once
#include <cstdint>

// The five limits of a capture, fields 1 to 5 of "_param.txt". Every value comes from a
// reader that checks it against these ranges (the widths of its field in the file).
struct CCaptureLimits {
    int64_t lMaxFileSize = 0;  // largest file taken, in bytes
    int nMaxLevels = 0;        // link levels: 1 is the start page and what it needs
    int nMaxFiles = 0;         // files written
    int nMaxMinutes = 0;       // connection time
    bool bCollectEmail = false;

    static constexpr int64_t kMaxFileSize = 999'999'999'999;
    static constexpr int kMaxCount = 99'999;  // levels, files and minutes

    bool operator==(const CCaptureLimits&) const = default;
};
