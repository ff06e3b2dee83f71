#include "CaptureRecords.h"

#include "CrawlState.h"
#include "DirTools.h"
#include "FileSaver.h"
#include "FileTypes.h"
#include "ParamRecord.h"
#include "ParamStore.h"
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

CReportLines::CReportLines(std::string folder) : m_strFolder(std::move(folder)) {}

CReportLines::~CReportLines()
{
    (void)Close();
}

void CReportLines::Append(std::string_view page, std::string_view line)
{
    auto it = m_files.find(std::string(page));
    if (it == m_files.end()) {
        // Opened for writing at the end, never created.
        std::FILE* f = std::fopen(JoinPath(m_strFolder, page).c_str(), "r+b");
        if (f && std::fseek(f, 0, SEEK_END) != 0) {
            std::fclose(f);
            f = nullptr;
        }
        it = m_files.emplace(std::string(page), f).first;
    }
    if (it->second && std::fwrite(line.data(), 1, line.size(), it->second.get()) != line.size())
        m_bFailed = true;
}

bool CReportLines::Close()
{
    for (auto& [page, file] : m_files)
        if (file && std::fclose(file.release()) != 0)
            m_bFailed = true;
    m_files.clear();
    return !m_bFailed;
}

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

void RecordSite(CCrawlState& state, std::string_view startLocalPath)
{
    state.Records().Append("_StatUrl.htm", "<BR><P ALIGN=\"left\"><IMG SRC=\"bullet.gif\" ALIGN=\"TEXTBOTTOM\" "
                                           "WIDTH=\"15\" HEIGHT=\"19\"><A HREF=\"" +
                                               HtmlEscape(startLocalPath) + "\">        " +
                                               HtmlEscape(state.g_strSiteFolderUrl) + "</A>\r\n");
}

void CopyErrorPage(const CCrawlState& state)
{
    std::optional<std::filesystem::path> target =
        InsideFolder(state.g_strDestRoot, state.g_strDestRoot + "/" + state.g_strSiteFolder + "/_Erreur.htm");
    if (target)
        CDirTools().CopyInto(state.g_szAppDir, "_Erreur.htm", target->parent_path().string(), "_Erreur.htm");
}

void RecordFile(CCrawlState& state, std::string_view localPath, std::string_view address, std::string_view typeName)
{
    const std::string line =
        "<BR><A HREF=\"" + HtmlEscape(localPath) + "\">" + HtmlEscape(address) + "</A>\r\n";
    state.Records().Append("_StatHtml.htm", line);
    state.Records().Append("__" + std::string(typeName) + ".htm", line);
}

void RecordUnresolved(CCrawlState& state, int64_t lMaxFileSize, std::string_view address, int64_t nAnnounced,
                      int nRow)
{
    if (lMaxFileSize < nAnnounced) {
        SetGridCell(state.view, "size > parameter ", 2, nRow);
        SetGridCell(state.view, std::to_string(nAnnounced), 3, nRow);
    } else {
        SetGridCell(state.view, "URL not found", 2, nRow);
    }
    ListUnresolved(state, address);
}

void ListUnresolved(CCrawlState& state, std::string_view address)
{
    state.AddToCount(Counter::Unresolved, 1);
    state.Records().Append("_StatLN.htm", "<BR>" + HtmlEscape(address) + "\r\n");
}

void RecordEmail(CCrawlState& state, std::string_view link)
{
    size_t at = FindNoCase(link, "MAILTO:");
    if (at != npos)
        state.Records().Append("_StatEmail.txt", std::string(link.substr(at + 7)) + "\r\n");
}
