#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "FileSaver.h"
#include "FileTypes.h"

// The report pages of a capture, all in the destination folder: "_StatUrl.htm" (the
// sites and a summary), one "__" + type + ".htm" per capture type, "_StatHtml.htm"
// (every saved file), "_StatLN.htm" (unresolved links) and "_StatEmail.txt", with the
// pictures they show, "bar.gif" and "bullet.gif", copied from the application folder.
// BeginReport writes their heads before the crawl, the crawl appends its lines, and
// EndReport writes the summary, the links between the pages and their ends. A file
// that cannot be written whole (a link in its place, a full disk) is added to
// `unwritten` as "NAME: reason"; a picture missing from the application folder is
// simply missing.

// The counter texts the summary shows, as the window's counter boxes hold them.
struct CReportCounts {
    int64_t nFiles = 0;
    int64_t nUnresolved = 0;
    int64_t nVolume = 0;
};

// "__" + type + ".htm". A type whose page name would not be a plain file name (it
// holds a "/") has no page: empty.
std::string TypePageName(std::string_view type);

// Writes the page anew: the header template and the title line dated `now`.
[[nodiscard]] CSaveResult WritePageHeader(CDestination& destination, std::string_view page, std::string_view title,
                                          std::time_t now);

// Reads the table of file types from "_mime.txt" (in the application folder): each
// record's Extensions and Mime without trailing blanks; the capture types are those
// whose State begins with "Capture", in record order, at most kMaxCaptureTypes names.
// Copies the pictures and writes the heads of every page into the destination (a type
// page per capture type); "_StatEmail.txt" only when nCollectEmail is 1. Returns the
// table.
CFileTypes BeginReport(CDestination& destination, int nCollectEmail, std::vector<std::string>& unwritten);
inline constexpr size_t kMaxCaptureTypes = 100;

// Writes the summary, the links and the ends of the pages BeginReport made. A report
// that could not be completed says so, with the reason given as `incomplete`.
void EndReport(CDestination& destination, int nCollectEmail, const std::vector<std::string>& types,
               const CReportCounts& counts, std::string_view incomplete, std::vector<std::string>& unwritten);

// The fixed texts of the pages.
extern const std::string_view kReportHeader;  // 593 characters
extern const std::string_view kReportFooter;
extern const std::string_view kReportBar;
