#pragma once
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CrawlState.h"
#include "Destination.h"
#include "FileTypes.h"
#include "LeftOut.h"

// The report pages of a capture, all in the destination folder: "_StatUrl.htm" (the
// sites and a summary), one "__" + type + ".htm" per capture type, "_StatHtml.htm"
// (every saved file), "_StatLN.htm" (unresolved links) and "_StatEmail.txt". They are
// written at the end of a capture, whole, from what the capture state keeps, so they
// list the whole copy however many runs made it.

// The counter texts the summary shows, as the window's counter boxes hold them.
struct CReportCounts {
    int64_t nFiles = 0;
    int64_t nUnresolved = 0;
    int64_t nVolume = 0;
};

// "__" + type + ".htm". A type whose page name would not be a plain file name (it
// holds a "/") has no page: empty.
std::string TypePageName(std::string_view type);

// The table of file types of "_mime.txt" in appFolder: each record's Extensions and
// Mime without trailing blanks; the capture types are those whose State begins with
// "Capture", in record order, at most kMaxCaptureTypes names.
CFileTypes ReadCaptureFileTypes(std::string_view appFolder);
inline constexpr size_t kMaxCaptureTypes = 100;

// An address that links lead to and the copy does not hold: why, and the saved files
// whose links lead to it (the first kShownReferrers, and how many more).
struct CLeftOutAddress {
    std::string strAddress;
    LeftOut why = LeftOut::No;
    int nStatus = 0;
    std::string strDetail;  // the reason as the row said it: "refused", "redirect loop"...
    std::vector<std::string> referrers;
    int64_t nMoreReferrers = 0;
};
inline constexpr size_t kShownReferrers = 3;

// "not found (404)", "no answer (refused)", "outside the site"...
std::string LeftOutReason(const CLeftOutAddress& address);

// What the pages list, each in its order.
class CReportSource {
public:
    virtual ~CReportSource() = default;
    // Each site: where its start page lies and its folder's address.
    virtual void ForEachSite(const std::function<void(std::string_view localPath, std::string_view url)>& visit) = 0;
    // Each saved file in the order saved: where it lies, its address, its type.
    using FileVisit = std::function<void(std::string_view localPath, std::string_view address, std::string_view type)>;
    virtual void ForEachFile(const FileVisit& visit) = 0;
    // Each address not in the copy, once, by reason (in the order of LeftOut), then in the
    // order met. Asked more than once: the same each time.
    virtual void ForEachLeftOut(const std::function<void(const CLeftOutAddress&)>& visit) = 0;
    virtual void ForEachEmail(const std::function<void(std::string_view address)>& visit) = 0;
};

// What the pages say besides their lists.
struct CReportSummary {
    std::vector<std::string> types;  // the capture types: a page each
    CReportCounts counts;
    std::string strIncomplete;       // why the report is incomplete, or empty
    bool bEmail = false;             // e-mail addresses were collected
    std::time_t now = 0;             // the date the pages show
    std::string strAppDir;           // where the pages' pictures are copied from
    std::optional<CCrawlState::CChanges> changes;  // what an update found
};

// Writes every page anew through the destination, each whole or not at all, and copies
// their pictures. The files that could not be written, as "NAME: reason"; the page to
// start from says so too.
[[nodiscard]] std::vector<std::string> WriteReports(CDestination& destination, CReportSource& source,
                                                    const CReportSummary& summary);

// The fixed texts of the pages.
extern const std::string_view kReportHeader;  // 593 characters
extern const std::string_view kReportFooter;
extern const std::string_view kReportBar;
