/*
 * Holds the token filter and the programmed-form lookup. Both read texts split into lines at CR
 * and LF, with empty lines dropped.
 */
#include "CrawlFilters.h"

#include <vector>

#include "FileTypes.h"
#include "ParamRecord.h"
#include "TextRules.h"

namespace {

constexpr size_t npos = std::string_view::npos;

// The pieces between CR and LF characters, empty ones left out.
std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == npos)
            end = text.size();
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace

bool PassesTokenFilter(std::string_view tokens, std::string_view localName, std::string_view content)
{
    if (!IsPageName(localName))
        return true;
    const std::string trimmed = Trim(tokens);
    if (trimmed.empty())
        return true;
    for (std::string_view token : SplitLines(trimmed))
        if (FindNoCase(content, token) != npos)
            return true;
    return false;
}

std::optional<std::string> FindProgrammedForm(std::string_view programList, std::string_view address)
{
    for (std::string_view line : SplitLines(programList))
        if (line.find(address) != npos)
            return std::string(line);
    return std::nullopt;
}
