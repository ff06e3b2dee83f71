#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "CaptureLimits.h"
#include "SettingsResult.h"

// "_param.txt": eight decimal fields back to back, zero padded to their widths
// (12, 5, 5, 5, 1, 2, 2, 2), no separator and no line end.
struct ParamRecord {
    int64_t MaxFileSize = 0;  // 12 digits: more than 32 bits hold
    int MaxLevels = 0;
    int MaxFiles = 0;
    int MaxMinutes = 0;
    int CollectEmail = 0;
    int TrigDay = 0;  // 0 every day, 1 Sunday ... 7 Saturday
    int TrigHour = 0;
    int TrigMinute = 0;
};

std::string FormatParamRecord(const ParamRecord& rec);

// How much of "_param.txt" a reader takes: the limits (fields 1 to 5, all that a capture
// needs), or the whole record (the trigger of a delayed capture, the options dialog).
enum class ParamForm { Limits, Whole };

// Reads the fields of the form in order, each exactly its width of decimal digits and
// within its range: size 0 to 999999999999; levels, files and minutes 0 to 99999;
// e-mail flag 0 or 1; day 0 to 7; hour 0 to 23; minute 0 to 59. The first field that is
// not (a sign, a blank, a value too large, a text cut short) is the error, named by
// field; nothing is taken from a record with one. Text after the form is ignored;
// fields beyond it are 0.
CSettingsResult<ParamRecord> ParseParamRecord(std::string_view text, ParamForm form);

// Fields 1 to 5 of a record that ParseParamRecord gave.
CCaptureLimits LimitsOf(const ParamRecord& rec);

// "_mime.txt": records of exactly 100 characters, fields padded with blanks.
struct FileTypeRecord {
    std::string Mime;        // 50
    std::string Type;        // 20
    std::string Extensions;  // 10: the type name looked for in file names
    std::string State;       // 20: "Capture" takes part in a capture
};

inline constexpr size_t kFileTypeRecordSize = 100;

std::string FormatFileTypeRecord(const FileTypeRecord& rec);

// Cuts the text into records at every 100 characters and each record into its four
// fields, padding kept. A last record cut short gives empty or short fields.
std::vector<FileTypeRecord> SplitFileTypes(std::string_view text);

// A record takes part in a capture when its State begins with "Capture" (with case).
bool IsCaptureState(std::string_view state);

std::string TrimRight(std::string_view text);
std::string Trim(std::string_view text);
