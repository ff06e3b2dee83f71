// "_mime.txt" cut into records from any text: one record per started 100 characters,
// the four fields of a record laid end to end give the record back, a whole record
// formats to itself, and the trimmed fields the options dialog shows are parts of them
// with no blank at either end.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ParamRecord.h"

namespace {

bool IsBlank(char c)
{
    return std::string_view(" \t\r\n\v\f").find(c) != std::string_view::npos;
}

void CheckTrimmed(std::string_view field)
{
    const std::string trimmed = Trim(field);
    if (field.find(trimmed) == std::string_view::npos)
        std::abort();
    if (!trimmed.empty() && (IsBlank(trimmed.front()) || IsBlank(trimmed.back())))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<FileTypeRecord> records = SplitFileTypes(text);
    if (records.size() != (size + kFileTypeRecordSize - 1) / kFileTypeRecordSize)
        std::abort();
    for (size_t i = 0; i < records.size(); ++i) {
        const FileTypeRecord& r = records[i];
        const std::string_view original = text.substr(i * kFileTypeRecordSize, kFileTypeRecordSize);
        if (r.Mime + r.Type + r.Extensions + r.State != original)
            std::abort();
        if (original.size() == kFileTypeRecordSize && FormatFileTypeRecord(r) != original)
            std::abort();
        for (const std::string& field : {r.Mime, r.Type, r.Extensions, r.State})
            CheckTrimmed(field);
    }
    return 0;
}
