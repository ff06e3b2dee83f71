#include "ParamRecord.h"

#include <cstdio>

std::string FormatParamRecord(const ParamRecord& r)
{
    char buf[128];
    int n = std::snprintf(buf, sizeof buf, "%012lld%05d%05d%05d%01d%02d%02d%02d", static_cast<long long>(r.MaxFileSize),
                          r.MaxLevels, r.MaxFiles, r.MaxMinutes, r.CollectEmail, r.TrigDay, r.TrigHour, r.TrigMinute);
    return std::string(buf, static_cast<size_t>(n));
}

int ParseParamRecord(std::string_view text, ParamRecord& rec, int fields)
{
    // The scan conversion itself gives the stored format's exact reading rules
    // (leading blanks, signs, field widths) and leaves unread fields alone.
    std::string s(text);
    long long maxFileSize = rec.MaxFileSize;
    int values[7] = {rec.MaxLevels, rec.MaxFiles, rec.MaxMinutes, rec.CollectEmail,
                     rec.TrigDay, rec.TrigHour, rec.TrigMinute};
    int read = fields >= 8 ? std::sscanf(s.c_str(), "%012lld%05d%05d%05d%01d%02d%02d%02d", &maxFileSize, &values[0],
                                         &values[1], &values[2], &values[3], &values[4], &values[5], &values[6])
                           : std::sscanf(s.c_str(), "%012lld%05d%05d%05d%01d", &maxFileSize, &values[0], &values[1],
                                         &values[2], &values[3]);
    if (read < 0)
        read = 0;
    if (read >= 1)
        rec.MaxFileSize = maxFileSize;
    int* targets[7] = {&rec.MaxLevels, &rec.MaxFiles, &rec.MaxMinutes, &rec.CollectEmail,
                       &rec.TrigDay, &rec.TrigHour, &rec.TrigMinute};
    for (int i = 0; i + 1 < read; ++i)
        *targets[i] = values[i];
    return read;
}

std::string FormatFileTypeRecord(const FileTypeRecord& r)
{
    auto pad = [](std::string_view s, size_t width) {
        std::string out(s);
        if (out.size() < width)
            out.append(width - out.size(), ' ');
        return out;
    };
    return pad(r.Mime, 50) + pad(r.Type, 20) + pad(r.Extensions, 10) + pad(r.State, 20);
}

std::vector<FileTypeRecord> SplitFileTypes(std::string_view text)
{
    auto field = [](std::string_view rec, size_t offset, size_t width) {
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
    return state.substr(0, 7) == "Capture";
}

static bool IsSpace(char c)
{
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
    return TrimRight(text.substr(begin));
}
