/*
 * Checks the pages WriteReports leaves in a destination: the sites page _StatUrl.htm, the
 * all-files page _StatHtml.htm, one __TYPE.htm page per captured type, the left-out page
 * _StatLN.htm and, with email collection on, _StatEmail.txt. A CListedCapture is the report source
 * and supplies the sites, files, left-out addresses and emails in the order a test lists them. The
 * _mime.txt written in a temporary app folder decides the captured types. Expected pages are
 * assembled from the shared header, bar and footer texts plus the helpers below, with dates masked
 * so whole pages compare exactly.
 */
#include "Report.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>

#include "ParamRecord.h"
#include "ParamStore.h"
#include "TempFolder.h"
#include "FileText.h"

namespace fs = std::filesystem;

namespace {

// Day/month/year then time, e.g. 05/03/1999 09:07:02.
const std::string kDatePattern = R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)";

// Each extension becomes a record with a fixed MIME type and kind; only its state string varies.
std::string Mime(const std::vector<std::pair<std::string, std::string>>& types)
{
    std::string text;
    for (const auto& [ext, state] : types)
        text += FormatFileTypeRecord({"image/x", "Image", ext, state});
    return text;
}

// Title adds one space before DATE, so the sites title ends with two spaces before the date and
// the files title with three.
std::string Title(const std::string& title)
{
    return "<BR><P ALIGN=\"center\">" + title + " DATE";
}

std::string TypeLink(const std::string& type)
{
    return "<BR><P ALIGN=\"center\"><IMG SRC=\"bullet.gif\" ALIGN=\"TEXTBOTTOM\" WIDTH=\"15\" HEIGHT=\"19\">"
           "<A HREF=\"__" +
           type + ".htm\">Links to  \"" + type + "\"</A>\r\n";
}

const std::string kSitesTitle = Title("Trawlex has captured the following WEB sites on ");
const std::string kTypeTitle = Title("Trawlex has captured the following files on  ");
const std::string kUnresolvedLink =
    "<BR><P ALIGN=\"center\"><IMG SRC=\"bullet.gif\" ALIGN=\"TEXTBOTTOM\" WIDTH=\"15\" HEIGHT=\"19\">"
    "<A HREF=\"_StatLN.htm\"> \"Unresolved links\"</A>\r\n";
const std::string kEmailLink =
    "<BR><P ALIGN=\"center\"><IMG SRC=\"bullet.gif\" ALIGN=\"TEXTBOTTOM\" WIDTH=\"15\" HEIGHT=\"19\">"
    "<A HREF=\"_StatEmail.txt\"> \"Email addresses\"</A>\r\n";
const std::string kOrganized = "<BR><P ALIGN=\"center\">Trawlex has organized by file type :";

// Two spaces follow each number, and a colon ends the unresolved line, as the page writes them.
std::string Summary(int files, int unresolved, int volume)
{
    return "<BR><P ALIGN=\"center\">" + std::to_string(files) + "  files saved" +
           "<BR><P ALIGN=\"center\">" + std::to_string(unresolved) + "  unresolved links:" +
           "<BR><P ALIGN=\"center\">" + std::to_string(volume) + "  bytes on disk";
}

// What a capture state would list.
struct CListedCapture : CReportSource {
    std::vector<std::pair<std::string, std::string>> sites;
    std::vector<std::array<std::string, 3>> files;
    std::vector<CLeftOutAddress> leftOut;
    std::vector<std::string> emails;

    // Each visit goes in vector order, so a test's order is the order the pages must show.
    void ForEachSite(const std::function<void(std::string_view, std::string_view)>& visit) override
    {
        for (const auto& [path, url] : sites)
            visit(path, url);
    }
    void ForEachFile(const std::function<void(std::string_view, std::string_view, std::string_view)>& visit) override
    {
        for (const auto& [path, address, type] : files)
            visit(path, address, type);
    }
    void ForEachLeftOut(const std::function<void(const CLeftOutAddress&)>& visit) override
    {
        for (const CLeftOutAddress& address : leftOut)
            visit(address);
    }
    void ForEachEmail(const std::function<void(std::string_view)>& visit) override
    {
        for (const std::string& address : emails)
            visit(address);
    }
};

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(m_root / "app");
        fs::create_directories(m_root / "dest");
        m_app = (m_root / "app").string();
        m_dest = (m_root / "dest").string();
    }

    void WriteMime(const std::string& text) { std::ofstream(m_root / "app" / "_mime.txt", std::ios::binary) << text; }

    // The page with its dates replaced by "DATE".
    std::string Page(const std::string& name)
    {
        // Every date match becomes DATE, so the comparison does not depend on the clock.
        return std::regex_replace(ReadFile(fs::path(m_dest) / name), std::regex(kDatePattern), "DATE");
    }
    std::vector<std::string> Files()
    {
        std::vector<std::string> names;
        // Every regular file under app and dest, relative to the root and sorted, except those
        // directly in the partial-files folder.
        for (const auto& entry : fs::recursive_directory_iterator(m_root))
            if (entry.is_regular_file() && entry.path().parent_path().filename() != ".trawlex-partial")
                names.push_back(fs::relative(entry.path(), m_root).string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Writes the pages once, with email on only when nCollectEmail is 1, and returns the captured
    // types read from _mime.txt.
    std::vector<std::string> Capture(int nCollectEmail, const CReportCounts& counts = {},
                                     const CListedCapture& listed = {}, const std::string& incomplete = "",
                                     std::optional<CCrawlState::CChanges> changes = {})
    {
        CDestination destination(m_dest);
        CListedCapture source = listed;
        CReportSummary summary;
        summary.types = ReadCaptureFileTypes(m_app).CaptureTypes();
        summary.counts = counts;
        summary.strIncomplete = incomplete;
        summary.bEmail = nCollectEmail == 1;
        summary.now = std::time(nullptr);
        summary.changes = changes;
        // An empty list means every report file was written whole.
        EXPECT_EQ(WriteReports(destination, source, summary), std::vector<std::string>{});
        return summary.types;
    }

    CTempFolder m_temp{"trawlex-report-"};
    const fs::path m_root = m_temp.Path();
    std::string m_app;
    std::string m_dest;
};

// Fixes the byte lengths of the shared texts and of each header line, so any edit to them shows
// here.
TEST(ReportTexts, FixedTextsHaveTheirLengths)
{
    EXPECT_EQ(kReportHeader.size(), 593u);
    EXPECT_EQ(kReportFooter.size(), 30u);
    EXPECT_EQ(kReportBar.size(), 88u);
    const size_t lineLengths[] = {7, 4, 4, 2, 4, 10, 33, 11, 4, 34, 6, 269, 89, 87, 1};
    std::string_view rest = kReportHeader;
    // Each pass measures up to the next CRLF and drops it; a line with no CRLF takes the rest. The
    // header must be exactly these lines and nothing more.
    for (size_t len : lineLengths) {
        size_t end = rest.find("\r\n");
        EXPECT_EQ(std::min(end, rest.size()), len) << rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
    }
    EXPECT_TRUE(rest.empty());
}

TEST(ReportTexts, TitleLineShowsLocalDateAndTime)
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    std::tm when{};
    // tm_year counts from 1900 and tm_mon from 0, so 99 and 2 mean March 1999; with TZ at UTC,
    // local time equals the timegm value on any machine.
    when.tm_year = 99, when.tm_mon = 2, when.tm_mday = 5, when.tm_hour = 9, when.tm_min = 7, when.tm_sec = 2;
    CTempFolder temp("trawlex-report-title-");
    CDestination destination(temp.Path().string());
    CListedCapture nothing;
    CReportSummary summary;
    summary.now = timegm(&when);
    ASSERT_EQ(WriteReports(destination, nothing, summary), std::vector<std::string>{});
    EXPECT_TRUE(ReadFile(temp.Path() / "_StatUrl.htm")
                    .starts_with(std::string(kReportHeader) + "<BR><P ALIGN=\"center\">Trawlex has captured the "
                                                              "following WEB sites on  05/03/1999 09:07:02"));
}

// With no sites, all three fixed pages are still written; the files and left-out pages hold just
// header and footer, and with gif not captured the by-type list is empty.
TEST_F(ReportTest, CaptureOfNoSite)
{
    WriteMime(Mime({{"gif", "No capture"}}));
    Capture(0);
    const std::string head(kReportHeader), foot(kReportFooter), bar(kReportBar);
    EXPECT_EQ(Page("_StatUrl.htm"),
              head + kSitesTitle + Summary(0, 0, 0) + bar + kOrganized + foot + bar + kUnresolvedLink);
    EXPECT_EQ(Page("_StatHtml.htm"), head + foot);
    EXPECT_EQ(Page("_StatLN.htm"), head + foot);
    EXPECT_EQ(Files(), (std::vector<std::string>{"app/_mime.txt", "dest/_StatHtml.htm", "dest/_StatLN.htm",
                                                 "dest/_StatUrl.htm"}));
}

TEST_F(ReportTest, MissingMimeFileGivesNoTypePages)
{
    // With no _mime.txt there are no captured types, yet the counts still show.
    Capture(0, {12, 3, 45678});
    const std::string head(kReportHeader), foot(kReportFooter), bar(kReportBar);
    EXPECT_EQ(Page("_StatUrl.htm"),
              head + kSitesTitle + Summary(12, 3, 45678) + bar + kOrganized + foot + bar + kUnresolvedLink);
}

TEST_F(ReportTest, AnIncompleteReportSaysSo)
{
    Capture(0, {1, 0, 10}, {}, "disk full");
    const std::string head(kReportHeader), foot(kReportFooter), bar(kReportBar);
    // The reason sits between the title and the counts.
    EXPECT_EQ(Page("_StatUrl.htm"), head + kSitesTitle + "<BR><P ALIGN=\"center\">This report is incomplete: disk full" +
                                        Summary(1, 0, 10) + bar + kOrganized + foot + bar + kUnresolvedLink);
}

TEST_F(ReportTest, AnUpdateSaysWhatItFound)
{
    // Changes are new, changed, unchanged and gone, in that order; the line follows the counts
    // with separators, so 9001 prints as 9,001.
    Capture(0, {1, 0, 10}, {}, "", CCrawlState::CChanges{12, 3, 9001, 2});
    const std::string head(kReportHeader), foot(kReportFooter), bar(kReportBar);
    EXPECT_EQ(Page("_StatUrl.htm"),
              head + kSitesTitle + Summary(1, 0, 10) +
                  "<BR><P ALIGN=\"center\">Update: 12 new, 3 changed, 9,001 unchanged, 2 gone from the server (kept)" +
                  bar + kOrganized + foot + bar + kUnresolvedLink);
}

TEST_F(ReportTest, ListsEachInItsOrderWithAddressesEscaped)
{
    // gif "Capture" and jpg "Captured" count as captured; txt "No capture" and lowercase png
    // "capture" do not.
    WriteMime(Mime({{"gif", "Capture"}, {"txt", "No capture"}, {"jpg", "Captured"}, {"png", "capture"}}));
    CListedCapture listed;
    listed.sites = {{"h/d/Index.htm", "http://h/d"}};
    listed.files = {{"h/d/s/x.gif", "http://h/d/s/x.gif?a=1&b=<2>", "gif"},
                    {"y/y.gif", "http://y/\"q\"", "gif"},
                    {"h/d/p.jpg", "http://h/d/p.jpg", "jpg"}};
    // The second address has three linking pages and 7 more, so three links are followed by "and 7
    // more". A 404 shows its code, a no-answer its message, and a type not captured neither.
    listed.leftOut = {{"http://h/d/<b>.htm", LeftOut::NotFound, 404, "URL not found", {"h/d/Index.htm"}, 0},
                      {"http://x/a&b", LeftOut::NoAnswer, 0, "refused", {"h/d/1.htm", "h/d/2.htm", "h/d/3.htm"}, 7},
                      {"http://h/d/z.iso", LeftOut::TypeNotCaptured, 200, "type not captured", {}, 0}};
    listed.emails = {"a@b", "c@d"};
    Capture(1, {3, 1, 99}, listed);
    const std::string head(kReportHeader), foot(kReportFooter), bar(kReportBar);
    // Shown addresses are escaped (&, <, > and "), while HREF keeps the copy's path.
    const std::string gifLines = "<BR><A HREF=\"h/d/s/x.gif\">http://h/d/s/x.gif?a=1&amp;b=&lt;2&gt;</A>\r\n"
                                 "<BR><A HREF=\"y/y.gif\">http://y/&quot;q&quot;</A>\r\n";
    const std::string jpgLine = "<BR><A HREF=\"h/d/p.jpg\">http://h/d/p.jpg</A>\r\n";
    const std::string siteLine = "<BR><P ALIGN=\"left\"><IMG SRC=\"bullet.gif\" ALIGN=\"TEXTBOTTOM\" WIDTH=\"15\" "
                                 "HEIGHT=\"19\"><A HREF=\"h/d/Index.htm\">        http://h/d</A>\r\n";
    EXPECT_EQ(Page("__gif.htm"), head + kTypeTitle + gifLines + foot);
    EXPECT_EQ(Page("__jpg.htm"), head + kTypeTitle + jpgLine + foot);
    EXPECT_EQ(Page("_StatHtml.htm"), head + gifLines + jpgLine + foot);
    // A table with one row per reason present comes first, then one line per left-out address in
    // list order; those addresses are escaped inside HREF as well.
    EXPECT_EQ(Page("_StatLN.htm"),
              head +
                  "<TABLE ALIGN=\"center\" BORDER=\"1\"><TR><TH>Not in the copy</TH><TH>Addresses</TH></TR>\r\n"
                  "<TR><TD>not found</TD><TD>1</TD></TR>\r\n<TR><TD>no answer</TD><TD>1</TD></TR>\r\n"
                  "<TR><TD>type not captured</TD><TD>1</TD></TR>\r\n</TABLE>\r\n"
                  "<BR><A HREF=\"http://h/d/&lt;b&gt;.htm\">http://h/d/&lt;b&gt;.htm</A> : not found (404) ; linked "
                  "from <A HREF=\"h/d/Index.htm\">h/d/Index.htm</A>\r\n"
                  "<BR><A HREF=\"http://x/a&amp;b\">http://x/a&amp;b</A> : no answer (refused) ; linked from "
                  "<A HREF=\"h/d/1.htm\">h/d/1.htm</A>, <A HREF=\"h/d/2.htm\">h/d/2.htm</A>, "
                  "<A HREF=\"h/d/3.htm\">h/d/3.htm</A> and 7 more\r\n"
                  "<BR><A HREF=\"http://h/d/z.iso\">http://h/d/z.iso</A> : type not captured\r\n" +
                  foot);
    // The site line goes above the counts, one link follows per captured type, and the email link
    // appears only because collection is on.
    EXPECT_EQ(Page("_StatUrl.htm"), head + kSitesTitle + siteLine + Summary(3, 1, 99) + bar + kOrganized +
                                        TypeLink("gif") + TypeLink("jpg") + foot + bar +
                                        kUnresolvedLink + bar + kEmailLink);
    EXPECT_EQ(Page("_StatEmail.txt"), "a@b\r\nc@d\r\n");
    // Types not captured get no page.
    EXPECT_FALSE(fs::exists(fs::path(m_dest) / "__txt.htm"));
    EXPECT_FALSE(fs::exists(fs::path(m_dest) / "__png.htm"));
}

TEST_F(ReportTest, EmailListOnlyWhenCollectionIsOn)
{
    Capture(0);
    EXPECT_FALSE(fs::exists(fs::path(m_dest) / "_StatEmail.txt"));
    Capture(1);
    EXPECT_TRUE(fs::exists(fs::path(m_dest) / "_StatEmail.txt"));
    // With collection on, the list is written even when empty.
    EXPECT_EQ(Page("_StatEmail.txt"), "");
}

// A type dropped from capture keeps its old page untouched, but the sites page no longer links it;
// a captured type's page is rebuilt from the new files alone.
TEST_F(ReportTest, PagesAreWrittenAnewAndOthersLeftAlone)
{
    WriteMime(Mime({{"gif", "Capture"}, {"jpg", "Capture"}}));
    CListedCapture first;
    first.files = {{"a.gif", "http://h/a.gif", "gif"}, {"a.jpg", "http://h/a.jpg", "jpg"}};
    Capture(1, {}, first);
    const std::string jpgPage = Page("__jpg.htm");

    WriteMime(Mime({{"gif", "Capture"}, {"jpg", "No capture"}}));
    CListedCapture second;
    second.files = {{"b.gif", "http://h/b.gif", "gif"}};
    Capture(0, {}, second);
    EXPECT_EQ(Page("__gif.htm").find("a.gif"), std::string::npos);
    EXPECT_NE(Page("__gif.htm").find("b.gif"), std::string::npos);
    EXPECT_EQ(Page("__jpg.htm"), jpgPage);
    EXPECT_EQ(Page("_StatUrl.htm").find("__jpg.htm"), std::string::npos);
}

TEST_F(ReportTest, TypeNameThatWouldLeaveTheFolderGetsNoPage)
{
    // This folder lets __x/../../a.htm really resolve, to a file beside the destination, so
    // refusing it is tested for real.
    fs::create_directories(fs::path(m_dest) / "__x");
    WriteMime(Mime({{"x/../../a", "Capture"}, {"..", "Capture"}, {"gif", "Capture"}}));
    const std::vector<std::string> types = Capture(0);
    // The list keeps all three names as read; only page writing refuses the one that leaves, while
    // ".." gives the file __...htm inside.
    EXPECT_EQ(types, (std::vector<std::string>{"x/../../a", "..", "gif"}));
    EXPECT_EQ(Files(), (std::vector<std::string>{"app/_mime.txt", "dest/_StatHtml.htm", "dest/_StatLN.htm",
                                                 "dest/_StatUrl.htm", "dest/__...htm", "dest/__gif.htm"}));
    EXPECT_EQ(Page("_StatUrl.htm").find("x/.."), std::string::npos);
}

TEST_F(ReportTest, TypeListStopsAtOneHundredNames)
{
    std::vector<std::pair<std::string, std::string>> records;
    // 101 records are written, but only the first kMaxCaptureTypes are kept, the last being t99,
    // so t100 is dropped.
    for (int i = 0; i < 101; ++i) {
        std::string name = "t";
        name += std::to_string(i);
        records.emplace_back(name, "Capture");
    }
    WriteMime(Mime(records));
    const std::vector<std::string> types = ReadCaptureFileTypes(m_app).CaptureTypes();
    ASSERT_EQ(types.size(), kMaxCaptureTypes);
    EXPECT_EQ(types.back(), "t99");
}

}  // namespace
