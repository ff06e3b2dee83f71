#pragma once
#include <cstdint>
#include <string_view>

// A hash of a file's bytes (64-bit FNV-1a), taken piece by piece from kHashStart: what a
// later run checks a saved file by before it writes over parts of it.
inline constexpr uint64_t kHashStart = 0xcbf29ce484222325ULL;

inline uint64_t HashOn(uint64_t nHash, std::string_view bytes)
{
    for (char c : bytes) {
        nHash ^= static_cast<unsigned char>(c);
        nHash *= 0x100000001b3ULL;
    }
    return nHash;
}
