#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// Reads the first `fields` fields (5 for the short form, 8 for all) in order. Reading
// stops at the first field that cannot be read: it and all after it keep the values
// `rec` held. Returns the number of fields read.
int ParseParamRecord(std::string_view text, ParamRecord& rec, int fields);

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
