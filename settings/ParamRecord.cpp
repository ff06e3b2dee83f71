/*
 * Holds the fixed-width codecs of the settings records: "_param.txt" as eight zero-padded decimal
 * fields, and "_mime.txt" as 100-character records of four blank-padded fields, plus the trimming
 * used on "name=value" lines. kParamFields drives ParseParamRecord: each row gives a field's name,
 * width and upper bound, read in order at a running offset. Those widths must match the format
 * string of FormatParamRecord. The Limits form reads the first five fields; the Whole form reads
 * all eight.
 */
#include "ParamRecord.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>

std::string FormatParamRecord(const ParamRecord& r)
{
    char buf[128];
    // Each field is zero-padded to at least its width, for example size 5000 gives "000000005000"
    // and levels 3 gives "00003". A record within its bounds is 34 characters long.
    int n = std::snprintf(buf, sizeof buf, "%012lld%05d%05d%05d%01d%02d%02d%02d", static_cast<long long>(r.MaxFileSize),
                          r.MaxLevels, r.MaxFiles, r.MaxMinutes, r.CollectEmail, r.TrigDay, r.TrigHour, r.TrigMinute);
    return std::string(buf, static_cast<size_t>(n));
}

namespace {

struct CParamFieldRule {
    const char* name;
    size_t nWidth;
    int64_t nMax;
};

constexpr CParamFieldRule kParamFields[] = {
    {"size", 12, CCaptureLimits::kMaxFileSize},
    {"levels", 5, CCaptureLimits::kMaxCount},
    {"files", 5, CCaptureLimits::kMaxCount},
    {"minutes", 5, CCaptureLimits::kMaxCount},
    {"e-mail flag", 1, 1},
    {"day", 2, 7},
    {"hour", 2, 23},
    {"minute", 2, 59},
};

bool AllDigits(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

CSettingsResult<ParamRecord> ParseParamRecord(std::string_view text, ParamForm form)
{
    // Limits stops after the e-mail flag, the fifth row of kParamFields, so 28 characters suffice;
    // the fields it skips keep their 0 from values.
    const size_t nFields = form == ParamForm::Limits ? 5 : std::size(kParamFields);
    int64_t values[std::size(kParamFields)] = {};
    size_t offset = 0;
    for (size_t i = 0; i < nFields; ++i) {
        const CParamFieldRule& rule = kParamFields[i];
        // Clamping the start keeps substr from throwing once offset passes the end. A short text
        // then gives a short or empty field: a 14-character text leaves "00" for levels, which
        // fails.
        const std::string_view field = text.substr(std::min(offset, text.size()), rule.nWidth);
        offset += rule.nWidth;
        // Width digits hold no more than 12 digits: from_chars cannot overflow here.
        if (field.size() == rule.nWidth && AllDigits(field)) {
            std::from_chars(field.data(), field.data() + field.size(), values[i]);
            // A value over its bound, for example hour 24, fails just as a non-digit does.
            if (values[i] <= rule.nMax)
                continue;
        }
        // The path stays empty here, and ReadParamFile fills it in. The found text is the field as
        // cut, which is empty when the text ended before it.
        return CSettingsError{{}, rule.name, std::string(field),
                              "a whole number from 0 to " + std::to_string(rule.nMax) + " in " +
                                  std::to_string(rule.nWidth) + (rule.nWidth == 1 ? " digit" : " digits")};
    }
    return ParamRecord{values[0],
                       static_cast<int>(values[1]),
                       static_cast<int>(values[2]),
                       static_cast<int>(values[3]),
                       static_cast<int>(values[4]),
                       static_cast<int>(values[5]),
                       static_cast<int>(values[6]),
                       static_cast<int>(values[7])};
}

CCaptureLimits LimitsOf(const ParamRecord& rec)
{
    // Only a flag of exactly 1 means collect, and the parser admits only 0 or 1.
    return {rec.MaxFileSize, rec.MaxLevels, rec.MaxFiles, rec.MaxMinutes, rec.CollectEmail == 1};
}

std::string FormatFileTypeRecord(const FileTypeRecord& r)
{
    auto pad = [](std::string_view s, size_t width) {
        std::string out(s);
        // Shorter fields are padded with blanks to 50, 20, 10 and 20, which sum to
        // kFileTypeRecordSize, the stride SplitFileTypes cuts at.
        if (out.size() < width)
            out.append(width - out.size(), ' ');
        return out;
    };
    return pad(r.Mime, 50) + pad(r.Type, 20) + pad(r.Extensions, 10) + pad(r.State, 20);
}

std::vector<FileTypeRecord> SplitFileTypes(std::string_view text)
{
    auto field = [](std::string_view rec, size_t offset, size_t width) {
        // substr clamps the width, so a record cut short gives a short field, and an offset past
        // its end gives an empty one. For example, a last record of 60 characters has a
        // 10-character Type and an empty Extensions and State.
        return offset < rec.size() ? std::string(rec.substr(offset, width)) : std::string();
    };
    std::vector<FileTypeRecord> records;
    for (size_t offset = 0; offset < text.size(); offset += kFileTypeRecordSize) {
        std::string_view rec = text.substr(offset, kFileTypeRecordSize);
        records.push_back({field(rec, 0, 50), field(rec, 50, 20), field(rec, 70, 10), field(rec, 80, 20)});
    }
    return records;
}

bool IsCaptureState(std::string_view state)
{
    // substr(0, 7) of a shorter text is the whole text, so "Capt" does not match. Anything after
    // the seventh character is ignored.
    return state.substr(0, 7) == "Capture";
}

static bool IsSpace(char c)
{
    // These are the six characters std::isspace accepts in the C locale, tested without depending
    // on the locale.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string TrimRight(std::string_view text)
{
    size_t end = text.size();
    while (end > 0 && IsSpace(text[end - 1]))
        --end;
    return std::string(text.substr(0, end));
}

std::string Trim(std::string_view text)
{
    size_t begin = 0;
    while (begin < text.size() && IsSpace(text[begin]))
        ++begin;
    // A text of only blanks gives an empty string.
    return TrimRight(text.substr(begin));
}
