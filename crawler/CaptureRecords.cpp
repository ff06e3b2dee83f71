/*
 * Appends HTML and text lines to the report files of the capture folder through CParamStore, and
 * supplies the filters the crawl consults before saving or fetching. Each address or link written
 * into a report passes through HtmlEscape. RecordFile writes the same line to the general list and
 * to the list of its capture type. SplitLines underlies both the token filter and the
 * programmed-forms lookup.
 */
#include "CaptureRecords.h"

#include "AddressRules.h"
#include "CrawlState.h"
#include "DirTools.h"
#include "FileSaver.h"
#include "HtmlEscape.h"
#include "ParamRecord.h"
#include "ParamStore.h"

namespace {

constexpr size_t npos = std::string_view::npos;

// The pieces between CR and LF characters, empty ones left out.
std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    // Using <= lets the piece after the last separator be taken; "a\r\nb" gives "a" and "b", the
    // empty piece between CR and LF dropped.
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

void Append(const CCrawlState& state, const std::string& line, const std::string& file)
{
    CParamStore().Append(line, file, state.g_szCaptureDir);
}

// The link to a file below the capture folder: folder + "/" + name, or the name alone.
std::string FileLink(std::string_view folder, std::string_view name)
{
    return folder.empty() ? std::string(name) : std::string(folder) + "/" + std::string(name);
}

}  // namespace

int FindCaptureType(std::string_view localName, const std::vector<std::string>& types)
{
    const std::string name = UpperCase(localName);
    // Only the first occurrence is checked: "HTM" against "HTMX.HTM" is found at 0 and does not
    // count, though it occurs later.
    for (size_t i = 0; i < types.size() && !types[i].empty(); ++i) {
        size_t at = name.find(UpperCase(types[i]));
        if (at != npos && at > 0)
            return static_cast<int>(i);
    }
    return -1;
}

bool PassesTokenFilter(std::string_view tokens, std::string_view localName, std::string_view content)
{
    if (!IsPageName(localName))
        return true;
    const std::string trimmed = Trim(tokens);
    if (trimmed.empty())
        return true;
    const std::string upper = UpperCase(content);
    // The content is upper-cased once; one token found anywhere is enough.
    for (std::string_view token : SplitLines(trimmed))
        if (upper.find(UpperCase(token)) != npos)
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

void RecordSite(const CCrawlState& state, std::string_view startLocalName)
{
    Append(state,
           "<BR><P ALIGN=\"left\"><IMG SRC=\"bullet.gif\" ALIGN=\"TEXTBOTTOM\" WIDTH=\"15\" HEIGHT=\"19\"><A HREF=\"" +
               HtmlEscape(FileLink(state.g_strSiteFolder, startLocalName)) + "\">        " +
               HtmlEscape(state.g_strSiteFolderUrl) + "</A>\r\n",
           "_StatUrl.htm");
}

void CopyErrorPage(const CCrawlState& state)
{
    std::optional<std::filesystem::path> target =
        InsideFolder(state.g_strDestRoot, state.g_strDestRoot + "/" + state.g_strSiteFolder + "/_Erreur.htm");
    // A site folder that leads outside the destination copies nothing.
    if (target)
        CDirTools().CopyInto(state.g_szAppDir, "_Erreur.htm", target->parent_path().string(), "_Erreur.htm");
}

void RecordFile(const CCrawlState& state, std::string_view pageFolder, std::string_view localName,
                std::string_view address, std::string_view typeName)
{
    const std::string line =
        "<BR><A HREF=\"" + HtmlEscape(FileLink(pageFolder, localName)) + "\">" + HtmlEscape(address) + "</A>\r\n";
    Append(state, line, "_StatHtml.htm");
    Append(state, line, "__" + std::string(typeName) + ".htm");
}

void RecordUnresolved(CCrawlState& state, int32_t lMaxFileSize, std::string_view address, int64_t nAnnounced,
                      int& nRow)
{
    // Only an announced length above the limit counts as too big; anything else is reported as not
    // found.
    if (lMaxFileSize < nAnnounced) {
        SetGridCell(state.view, "size > parameter ", 2, nRow);
        SetGridCell(state.view, std::to_string(nAnnounced), 3, nRow);
    } else {
        SetGridCell(state.view, "URL not found", 2, nRow);
    }
    state.AddToCount(Counter::Unresolved, 1);
    Append(state, "<BR>" + HtmlEscape(address) + "\r\n", "_StatLN.htm");
}

void RecordEmail(const CCrawlState& state, std::string_view address)
{
    size_t at = FindNoCase(address, "MAILTO:");
    // Seven is the length of "MAILTO:"; a match at position 0 is not recorded.
    if (at != npos && at > 0)
        Append(state, std::string(address.substr(at + 7)) + "\r\n", "_StatEmail.txt");
}
