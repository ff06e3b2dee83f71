/*
 * Writes the HTML report lines of a capture and holds the filters that decide what is saved or
 * fetched. CReportLines opens each report page on first use and keeps it open until Close, so each
 * Record function only builds escaped lines and appends them.
 */
#include "CaptureRecords.h"

#include "DirTools.h"
#include "FileSaver.h"
#include "FileTypes.h"
#include "HtmlEscape.h"
#include "ParamRecord.h"
#include "ParamStore.h"
#include "TextRules.h"

namespace {

constexpr size_t npos = std::string_view::npos;

// The pieces between CR and LF characters, empty ones left out.
std::vector<std::string_view> SplitLines(std::string_view text)
{
    // Example: "a\r\n\r\nb" yields "a" and "b", because the empty pieces between CR and LF are
    // skipped. Empty text yields nothing.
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
    // Each page keeps its handle, or null when it could not be opened, so a missing page is tried
    // only once and later lines for it are dropped.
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
    // Tokens are trimmed before they are split, so a token text of only whitespace lets every page
    // pass.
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

void RecordSite(CReportLines& records, const CSite& site, std::string_view startLocalPath)
{
    records.Append("_StatUrl.htm", "<BR><P ALIGN=\"left\"><IMG SRC=\"bullet.gif\" ALIGN=\"TEXTBOTTOM\" "
                                   "WIDTH=\"15\" HEIGHT=\"19\"><A HREF=\"" +
                                       HtmlEscape(startLocalPath) + "\">        " + HtmlEscape(site.FolderUrl()) +
                                       "</A>\r\n");
}

void CopyErrorPage(std::string_view appDir, std::string_view destRoot, const CSite& site)
{
    const std::string root(destRoot);
    // InsideFolder yields a path only when the error page's path stays under the destination root;
    // the file is then copied into that path's folder.
    std::optional<std::filesystem::path> target = InsideFolder(root, root + "/" + site.ErrorPage());
    if (target)
        CDirTools().CopyInto(std::string(appDir), "_Erreur.htm", target->parent_path().string(), "_Erreur.htm");
}

void RecordFile(CReportLines& records, std::string_view localPath, std::string_view address,
                std::string_view typeName)
{
    const std::string line = "<BR><A HREF=\"" + HtmlEscape(localPath) + "\">" + HtmlEscape(address) + "</A>\r\n";
    records.Append("_StatHtml.htm", line);
    // The same line goes to the general list and to the page for the file's type.
    records.Append("__" + std::string(typeName) + ".htm", line);
}

void RecordUnresolved(CReportLines& records, std::string_view address)
{
    records.Append("_StatLN.htm", "<BR>" + HtmlEscape(address) + "\r\n");
}

void RecordEmail(CReportLines& records, std::string_view link)
{
    size_t at = FindNoCase(link, "MAILTO:");
    if (at != npos)
        records.Append("_StatEmail.txt", std::string(link.substr(at + 7)) + "\r\n");
}
