#include <gtest/gtest.h>

#include <filesystem>

#include "CaptureRecords.h"
#include "CrawlState.h"
#include "RecordingView.h"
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
    for (const Case& c : cases)
        EXPECT_EQ(PassesTokenFilter(c.tokens, c.name, c.content), c.passes) << c.tokens << " / " << c.content;
}

TEST(FindProgrammedForm, FirstLineThatHoldsTheAddress)
{
    const std::string list = "http://h/a.cgi?x=1\r\nhttp://h/f.cgi?name=A\r\n\r\nhttp://h/f.cgi?name=B\r\n";
    EXPECT_EQ(FindProgrammedForm(list, "http://h/f.cgi"), "http://h/f.cgi?name=A");
    EXPECT_EQ(FindProgrammedForm(list, "http://h/f.cgi"), "http://h/f.cgi?name=A");
    EXPECT_EQ(FindProgrammedForm(list, "http://H/f.cgi"), std::nullopt);
    EXPECT_EQ(FindProgrammedForm("", "http://h/f.cgi"), std::nullopt);
}

struct RecordsTest : ::testing::Test {
    CTempFolder temp{"trawlex-crawler-"};
    CRecordingView view;
    CCrawlState state{view, temp.Path(), temp.Path(), ""};

    RecordsTest()
    {
        for (const char* name : {"_StatUrl.htm", "_StatHtml.htm", "_StatLN.htm", "__gif.htm", "_StatEmail.txt"})
            WriteFile(temp.Path().string() + "/" + name, "");
        state.g_strSiteFolder = "h/d";
        state.g_strSiteFolderUrl = "http://h/d";
        state.g_strDestRoot = temp.Path();
    }
    std::string Report(const char* name) { return ReadFile(temp.Path().string() + "/" + name); }
};

TEST_F(RecordsTest, WritesTheLinesWithAddressesEscaped)
{
    RecordSite(state, "h/d/Index.htm");
    RecordFile(state, "h/d/s/x.gif", "http://h/d/s/x.gif?a=1&b=<2>", "gif");
    RecordFile(state, "y/y.gif", "http://y/\"q\"", "gif");
    RecordUnresolved(state, 1000, "http://h/d/<b>.htm", 0, 5);
    RecordEmail(state, "MailTo:me@x.org?subject=Hi");
    ASSERT_TRUE(state.Records().Close());

    EXPECT_EQ(Report("_StatUrl.htm"), "<BR><P ALIGN=\"left\"><IMG SRC=\"bullet.gif\" ALIGN=\"TEXTBOTTOM\" WIDTH=\"15\" "
                                      "HEIGHT=\"19\"><A HREF=\"h/d/Index.htm\">        http://h/d</A>\r\n");
    const std::string files = "<BR><A HREF=\"h/d/s/x.gif\">http://h/d/s/x.gif?a=1&amp;b=&lt;2&gt;</A>\r\n"
                              "<BR><A HREF=\"y/y.gif\">http://y/&quot;q&quot;</A>\r\n";
    EXPECT_EQ(Report("_StatHtml.htm"), files);
    EXPECT_EQ(Report("__gif.htm"), files);
    EXPECT_EQ(Report("_StatLN.htm"), "<BR>http://h/d/&lt;b&gt;.htm\r\n");
    EXPECT_EQ(Report("_StatEmail.txt"), "me@x.org?subject=Hi\r\n");
}

TEST_F(RecordsTest, AnUnresolvedAddressIsCountedWithItsStatement)
{
    RecordUnresolved(state, 1000, "http://h/d/a.htm", 1000, 2);
    EXPECT_EQ(view.Cell(2, 2), "URL not found");
    RecordUnresolved(state, 1000, "http://h/d/b.htm", 1001, 3);
    EXPECT_EQ(view.Cell(3, 2), "size > parameter ");
    EXPECT_EQ(view.Cell(3, 3), "1001");
    EXPECT_EQ(state.Count(Counter::Unresolved), 2);
    EXPECT_EQ(view.counters[Counter::Unresolved], 2);
}

TEST_F(RecordsTest, TheErrorPageGoesIntoTheSiteFolder)
{
    WriteFile(temp.Path().string() + "/_Erreur.htm", "<html>error</html>");
    CopyErrorPage(state);
    EXPECT_EQ(ReadFile(temp.Path().string() + "/h/d/_Erreur.htm"), "<html>error</html>");

    const std::string escape = std::filesystem::path(temp.Path()).filename().string() + "-escape";
    state.g_strSiteFolder = "../" + escape;
    CopyErrorPage(state);
    EXPECT_FALSE(std::filesystem::exists(temp.Path().string() + "/../" + escape));
}

// A report file that is not there receives nothing and is not made.
TEST_F(RecordsTest, MissingReportFilesStayMissing)
{
    state.Records().Append("__zip.htm", "line\r\n");
    EXPECT_TRUE(state.Records().Close());
    EXPECT_FALSE(std::filesystem::exists(temp.Path().string() + "/__zip.htm"));
}

}  // namespace
