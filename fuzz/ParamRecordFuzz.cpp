// "_param.txt" read from any text, in its short form (5 fields, as the limits are read)
// and its full form (8 fields): the count read stays within the form, every field after
// it keeps the value it had, and a record read whole whose values fit their widths comes
// back the same from its own formatting.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ParamRecord.h"

namespace {

std::array<long long, 8> Values(const ParamRecord& r)
{
    return {r.MaxFileSize, r.MaxLevels, r.MaxFiles, r.MaxMinutes, r.CollectEmail, r.TrigDay, r.TrigHour, r.TrigMinute};
}

bool FitsWidths(const ParamRecord& r)
{
    const std::array<long long, 8> limits = {999999999999, 99999, 99999, 99999, 9, 99, 99, 99};
    const std::array<long long, 8> values = Values(r);
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] < 0 || values[i] > limits[i])
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ParamRecord untouched{-7, -7, -7, -7, -7, -7, -7, -7};
    for (int fields : {5, 8}) {
        ParamRecord rec = untouched;
        const int read = ParseParamRecord(text, rec, fields);
        if (read < 0 || read > fields)
            std::abort();
        for (size_t i = static_cast<size_t>(read); i < 8; ++i)
            if (Values(rec)[i] != Values(untouched)[i])
                std::abort();
        if (read == 8 && FitsWidths(rec)) {
            ParamRecord again = untouched;
            if (ParseParamRecord(FormatParamRecord(rec), again, 8) != 8 || Values(again) != Values(rec))
                std::abort();
        }
    }
    return 0;
}
