#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "FileTypes.h"

// The report pages of a capture, all in the destination folder: "_StatUrl.htm" (the
// sites and a summary), one "__" + type + ".htm" per capture type, "_StatHtml.htm"
// (every saved file), "_StatLN.htm" (unresolved links) and "_StatEmail.txt".
// BeginReport writes their heads before the crawl, the crawl appends its lines, and
// EndReport writes the summary, the links between the pages and their ends. Files
// that cannot be written are simply missing; nothing here reports a failure.

// The counter texts the summary shows, as the window's counter boxes hold them.
struct CReportCounts {
    int64_t nFiles = 0;
    int64_t nUnresolved = 0;
    int64_t nVolume = 0;
};

// "__" + type + ".htm". A type whose page name would not be a plain file name (it
// holds a "/") has no page: empty.
std::string TypePageName(std::string_view type);

// Creates the page, writes the header template and the title line dated `now`.
void WritePageHeader(std::string_view page, std::string_view folder, std::string_view title, std::time_t now);

// Reads the table of file types from "_mime.txt" in appFolder: each record's
// Extensions and Mime without trailing blanks; the capture types are those whose State
// begins with "Capture", in record order, at most kMaxCaptureTypes names. Writes the
// heads of every page into `folder` (a type page per capture type); "_StatEmail.txt"
// only when nCollectEmail is 1. Returns the table.
CFileTypes BeginReport(std::string_view appFolder, std::string_view folder, int nCollectEmail);
inline constexpr size_t kMaxCaptureTypes = 100;

// Writes the summary, the links and the ends of the pages BeginReport made. A report
// that could not be completed says so, with the reason given as `incomplete`.
void EndReport(std::string_view folder, int nCollectEmail, const std::vector<std::string>& types,
               const CReportCounts& counts, std::string_view incomplete = {});

// The fixed texts of the pages.
extern const std::string_view kReportHeader;  // 593 characters
extern const std::string_view kReportFooter;
extern const std::string_view kReportBar;
