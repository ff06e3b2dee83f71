#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Site.h"

// The lines the crawl appends to the report files of the capture folder, the error
// page of each site, and the filters that decide what is saved or fetched. Addresses
// written into the HTML reports are escaped, so no crawled address puts markup there.

// The report files of a capture, kept open while the crawl appends to them. A file that
// does not exist receives nothing (the worker makes each page before the crawl).
class CReportLines {
public:
    explicit CReportLines(std::string folder);
    ~CReportLines();
    CReportLines(const CReportLines&) = delete;
    CReportLines& operator=(const CReportLines&) = delete;

    void Append(std::string_view page, std::string_view line);
    // Writes out and closes every file. False when a line could not be written.
    [[nodiscard]] bool Close();

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::string m_strFolder;
    std::unordered_map<std::string, std::unique_ptr<std::FILE, FileCloser>> m_files;  // null: missing
    bool m_bFailed = false;
};

// True for a name that is not a page, for a token text that is blank, and for a page
// whose content holds one of the tokens (split at CR and LF) without regard to case.
bool PassesTokenFilter(std::string_view tokens, std::string_view localName, std::string_view content);

// The first line of the programmed-forms list that contains the address.
std::optional<std::string> FindProgrammedForm(std::string_view programList, std::string_view address);

// "_StatUrl.htm": the site's line, linking its start page (a local path).
void RecordSite(CReportLines& records, const CSite& site, std::string_view startLocalPath);

// Copies "_Erreur.htm" of the application folder into the site's folder, when that
// folder lies inside the destination.
void CopyErrorPage(std::string_view appDir, std::string_view destRoot, const CSite& site);

// "_StatHtml.htm" and "__<type>.htm": the line of a saved file, linking its copy.
void RecordFile(CReportLines& records, std::string_view localPath, std::string_view address,
                std::string_view typeName);

// "_StatLN.htm": an address that answered other than 200.
void RecordUnresolved(CReportLines& records, std::string_view address);

// "_StatEmail.txt": what follows "mailto:" (any case) in the link.
void RecordEmail(CReportLines& records, std::string_view link);
