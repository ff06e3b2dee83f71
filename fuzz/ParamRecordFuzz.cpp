// "_param.txt" read from any text, as the limits (5 fields) and whole (8 fields): a
// record read has every value within its range and formats back to the text it came
// from; a record refused names one field of its form, and the limits are refused
// exactly when the whole record is refused at one of their fields.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ParamRecord.h"

namespace {

bool InRange(const ParamRecord& r)
{
    return r.MaxFileSize >= 0 && r.MaxFileSize <= CCaptureLimits::kMaxFileSize && r.MaxLevels >= 0 &&
           r.MaxLevels <= CCaptureLimits::kMaxCount && r.MaxFiles >= 0 && r.MaxFiles <= CCaptureLimits::kMaxCount &&
           r.MaxMinutes >= 0 && r.MaxMinutes <= CCaptureLimits::kMaxCount && (r.CollectEmail == 0 || r.CollectEmail == 1) &&
           r.TrigDay >= 0 && r.TrigDay <= 7 && r.TrigHour >= 0 && r.TrigHour <= 23 && r.TrigMinute >= 0 &&
           r.TrigMinute <= 59;
}

bool IsTriggerField(const std::string& field)
{
    return field == "day" || field == "hour" || field == "minute";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const CSettingsResult<ParamRecord> limits = ParseParamRecord(text, ParamForm::Limits);
    const CSettingsResult<ParamRecord> whole = ParseParamRecord(text, ParamForm::Whole);
    constexpr size_t kLimitsWidth = 28, kWholeWidth = 34;
    if (limits) {
        if (!InRange(*limits) || FormatParamRecord(*limits).substr(0, kLimitsWidth) != text.substr(0, kLimitsWidth))
            std::abort();
    } else if (IsTriggerField(limits.Error().strField) || limits.Error().strField.empty()) {
        std::abort();
    }
    if (whole) {
        if (!InRange(*whole) || FormatParamRecord(*whole) != text.substr(0, kWholeWidth) || !limits ||
            LimitsOf(*whole) != LimitsOf(*limits))
            std::abort();
    } else if (whole.Error().strField.empty() || (!IsTriggerField(whole.Error().strField)) == bool(limits)) {
        std::abort();
    }
    return 0;
}
