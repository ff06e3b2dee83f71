/*
 * Checks the token filter and the lookup of an address's programmed form. It also checks the
 * report lines CReportLines writes, the copy of the error page, and that report files which are
 * not there stay absent, all inside a temporary folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "CaptureRecords.h"
#include "TempFolder.h"
#include "TestSite.h"

namespace {

TEST(PassesTokenFilter, Table)
{
    struct Case {
        const char* tokens;
        const char* name;
        const char* content;
        bool passes;
    } cases[] = {
        {"Linux", "a.htm", "all about LINUX here", true},
        {"Linux", "a.htm", "all about linux here", true},
        {"Linux", "a.htm", "nothing here", false},
        {"Linux", "a.gif", "nothing here", true},  // only pages are filtered
        {" \r\n \n", "a.htm", "nothing", true},
        {"\r\nwindows\r\n\r\nbsd\n", "a.htm", "a BSD page", true},
        {"", "a.htm", "anything", true},
    };
    // Matching ignores case, and any one token of the list is enough: bsd passes the BSD page
    // although windows does not. A list that is empty, or holds only blanks and line breaks,
    // passes everything.
    for (const Case& c : cases)
        EXPECT_EQ(PassesTokenFilter(c.tokens, c.name, c.content), c.passes) << c.tokens << " / " << c.content;
}

TEST(FindProgrammedForm, FirstLineThatHoldsTheAddress)
{
    const std::string list = "http://h/a.cgi?x=1\r\nhttp://h/f.cgi?name=A\r\n\r\nhttp://h/f.cgi?name=B\r\n";
    // The result is the first line holding the address (A, not B), and asking twice gives the same
    // line.
    EXPECT_EQ(FindProgrammedForm(list, "http://h/f.cgi"), "http://h/f.cgi?name=A");
    EXPECT_EQ(FindProgrammedForm(list, "http://h/f.cgi"), "http://h/f.cgi?name=A");
    EXPECT_EQ(FindProgrammedForm(list, "http://H/f.cgi"), std::nullopt);
    EXPECT_EQ(FindProgrammedForm("", "http://h/f.cgi"), std::nullopt);
}

struct RecordsTest : ::testing::Test {
    CTempFolder temp{"trawlex-crawler-"};
    CReportLines records{temp.Path().string()};
    CSite site = *CSite::OfStart("http://h/d/Index.htm");

    RecordsTest()
    {
        // Every report is created empty, because a report file that is not there receives nothing.
        for (const char* name : {"_StatUrl.htm", "_StatHtml.htm", "_StatLN.htm", "__gif.htm", "_StatEmail.txt"})
            WriteFile(temp.Path().string() + "/" + name, "");
    }
    std::string Report(const char* name) { return ReadFile(temp.Path().string() + "/" + name); }
};

TEST_F(RecordsTest, WritesTheLinesWithAddressesEscaped)
{
    RecordSite(records, site, "h/d/Index.htm");
    RecordFile(records, "h/d/s/x.gif", "http://h/d/s/x.gif?a=1&b=<2>", "gif");
    RecordFile(records, "y/y.gif", "http://y/\"q\"", "gif");
    RecordUnresolved(records, "http://h/d/<b>.htm");
    // The mixed-case MailTo: scheme is dropped and the query is kept.
    RecordEmail(records, "MailTo:me@x.org?subject=Hi");
    ASSERT_TRUE(records.Close());

    EXPECT_EQ(Report("_StatUrl.htm"), "<BR><P ALIGN=\"left\"><IMG SRC=\"bullet.gif\" ALIGN=\"TEXTBOTTOM\" WIDTH=\"15\" "
                                      "HEIGHT=\"19\"><A HREF=\"h/d/Index.htm\">        http://h/d</A>\r\n");
    // Each file line goes both to _StatHtml.htm and to the report of its type, with &, <, > and "
    // escaped.
    const std::string files = "<BR><A HREF=\"h/d/s/x.gif\">http://h/d/s/x.gif?a=1&amp;b=&lt;2&gt;</A>\r\n"
                              "<BR><A HREF=\"y/y.gif\">http://y/&quot;q&quot;</A>\r\n";
    EXPECT_EQ(Report("_StatHtml.htm"), files);
    EXPECT_EQ(Report("__gif.htm"), files);
    EXPECT_EQ(Report("_StatLN.htm"), "<BR>http://h/d/&lt;b&gt;.htm\r\n");
    EXPECT_EQ(Report("_StatEmail.txt"), "me@x.org?subject=Hi\r\n");
}

TEST_F(RecordsTest, TheErrorPageGoesIntoTheSiteFolder)
{
    WriteFile(temp.Path().string() + "/app/_Erreur.htm", "<html>error</html>");
    // Copied from the first folder into the site folder h/d below the destination root.
    CopyErrorPage(temp.Path().string() + "/app", temp.Path().string(), site);
    EXPECT_EQ(ReadFile(temp.Path().string() + "/h/d/_Erreur.htm"), "<html>error</html>");
}

// A report file that is not there receives nothing and is not made.
TEST_F(RecordsTest, MissingReportFilesStayMissing)
{
    records.Append("__zip.htm", "line\r\n");
    EXPECT_TRUE(records.Close());
    EXPECT_FALSE(std::filesystem::exists(temp.Path().string() + "/__zip.htm"));
}

}  // namespace
