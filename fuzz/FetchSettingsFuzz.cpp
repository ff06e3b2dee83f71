// "_fetch.txt" read from any text: every setting within its range, the settings read
// come back the same from their own formatting, and lines written after any text win
// over it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FetchSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const CFetchSettings read = ParseFetchSettings(text);
    if (read.nConnections < 1 || read.nConnections > CFetchSettings::kMaxConnections || read.nDelayMs < 0 ||
        read.nDelayMs > CFetchSettings::kMaxDelayMs)
        std::abort();
    if (ParseFetchSettings(FormatFetchSettings(read)) != read)
        std::abort();
    const CFetchSettings later{7, 250, false, OutsideLinks::Original, true, true};
    if (ParseFetchSettings(std::string(text) + "\r\n" + FormatFetchSettings(later)) != later)
        std::abort();
    return 0;
}
