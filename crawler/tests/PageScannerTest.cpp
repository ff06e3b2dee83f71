#include <gtest/gtest.h>

#include <random>

#include "AddressRules.h"
#include "CrawlState.h"
#include "LinkRewriter.h"
#include "PageScanner.h"
#include "RecordingView.h"

namespace {

struct ScanFixture : ::testing::Test {
    CRecordingView view;
    CCrawlState state;

    // The last argument is the programmed-forms list, one address per "\r\n"-ended line.
    explicit ScanFixture(std::string programList = "") : state(view, "", "", std::move(programList))
    {
        state.g_strSiteHost = "h";
        state.g_strSiteFolderUrl = "http://h/d";
        state.g_strSiteFolder = "h/d";
    }

    // The page is rewritten in place; the links found are returned in page order.
    std::vector<CLink> Scan(std::string& page, std::string_view pageFolder = "h/d")
    {
        std::vector<CLink> links;
        ScanPage(state, pageFolder, links, page);
        return links;
    }
};

struct ScanWithFormsFixture : ScanFixture {
    ScanWithFormsFixture() : ScanFixture("http://h/d/post.htm?name=x\r\n") {}
};

std::string Describe(const std::vector<CLink>& links)
{
    std::string text;
    for (const CLink& link : links)
        text += link.strAddress + " " + link.strLocalName + " " + std::to_string(link.nMark) + "\n";
    return text;
}

TEST(ExtractBetween, Table)
{
    struct Case {
        const char* src;
        size_t pos;
        const char* open;
        const char* close;
        // The index just past the opening text, or npos when no pair is found.
        size_t result;
        // Where pos is left: past the opening text when one was found, otherwise unchanged.
        size_t posAfter;
        const char* out;
    } cases[] = {
        {"a<b>c", 0, "<", ">", 2, 2, "<b>"},
        {"<>x>", 0, "<", ">", 1, 1, "<>x>"},  // the closing text is looked for past the opening
        {"abc", 0, "<", ">", std::string::npos, 0, ""},
        {"a<b", 0, "<", ">", std::string::npos, 2, "kept"},
        {"x=\"v\"", 0, "=\"", "\"", 2, 2, "=\"v\""},
        {"x=\"\"", 0, "=\"", "\"", std::string::npos, 2, "kept"},
        {"a<b>c<d>", 3, "<", ">", 6, 6, "<d>"},
    };
    // The closing text is searched from one character past the opening's end, so "x=\"\"" finds no
    // value and "<>x>" spans to the second ">".
    for (const Case& c : cases) {
        // Preset so the table can show that a failed search leaves the output untouched.
        std::string_view out = "kept";
        size_t pos = c.pos;
        EXPECT_EQ(ExtractBetween(out, c.src, pos, c.open, c.close), c.result) << c.src;
        EXPECT_EQ(pos, c.posAfter) << c.src;
        EXPECT_EQ(out, c.out) << c.src;
    }
}

// nPos is where the matched text starts, not always the attribute: for frame and img it is the tag
// name at 1, and for background the "GROUND" part.
TEST(AttributeKind, Table)
{
    struct Case {
        const char* tag;
        size_t pos;
        int kind;
    } cases[] = {
        {"<a href=x>", 2, 2},
        {"<FORM ACTION=x>", 5, 1},
        {"<frame src=x>", 1, 3},
        {"<img src=x>", 1, 4},
        {"<body background=x>", 10, 5},
        {"<td BackGround=x>", 8, 5},
        {"<script src=x>", 8, 6},
        {R"(<meta http-equiv=refresh content="0; URL=x">)", 37, 8},
        {"<img src=x href=y>", 10, 2},  // the table's order wins over the place in the tag
        {"<a\nhref=x>", std::string::npos, -1},
        {"<p>", std::string::npos, -1},
    };
    for (const Case& c : cases) {
        CAttribute found = AttributeKind(c.tag);
        EXPECT_EQ(found.nPos, c.pos) << c.tag;
        EXPECT_EQ(found.nKind, c.kind) << c.tag;
    }
}

TEST_F(ScanFixture, APageWithoutTagsIsLeftAlone)
{
    // No "<" at all, so nothing is found and the page is unchanged.
    std::string page = "just text > and more";
    EXPECT_TRUE(Scan(page).empty());
    EXPECT_EQ(page, "just text > and more");
}

TEST_F(ScanFixture, RewritesEveryLinkAndRecordsItInOrder)
{
    std::string page =
        R"(<html><body background="bg.jpg"><a href="p.htm">P</a> <img src="a.gif" width=3>)"
        R"(<a href="http://o/x.htm">X</a><a href="mailto:me@x.org">M</a></body></html>)";
    std::vector<CLink> links = Scan(page);
    // OLDREF gets the absolute address while the attribute keeps the local name; the other host's
    // link becomes _Erreur.htm, and mailto is joined to the folder like a relative path.
    EXPECT_EQ(page,
              R"(<html><body background="bg.jpg" OLDREF="http://h/d/bg.jpg" >)"
              R"(<a href="p.htm" OLDREF="http://h/d/p.htm" >P</a> )"
              R"(<img src="a.gif" OLDREF="http://h/d/a.gif" width=3 >)"
              R"(<a href="_Erreur.htm" OLDREF="http://o/x.htm" >X</a>)"
              R"(<a href="mailto:me@x.org" OLDREF="http://h/d/mailto:me@x.org" >M</a></body></html>)");
    EXPECT_EQ(Describe(links),
              "http://h/d/bg.jpg bg.jpg 5\n"
              "http://h/d/p.htm p.htm 2\n"
              "http://h/d/a.gif a.gif 4\n"
              "http://o/x.htm _Erreur.htm 2\n"
              "http://h/d/mailto:me@x.org mailto:me@x.org 2\n");
}

TEST_F(ScanFixture, SkipsScriptBlocksAndDeclarationsButNotComments)
{
    std::string page = R"(<!DOCTYPE html><script src="s.js">document.write("<a href=in.htm>");</SCRIPT>)"
                       R"(<!-- <a href="c.htm"> --><a href="y.htm">)";
    std::vector<CLink> links = Scan(page);
    // The script block is skipped up to its end tag, and "<!" tags are skipped. Only the "<" is
    // passed over, though, so the tag inside the comment is still found.
    EXPECT_EQ(Describe(links), "http://h/d/c.htm c.htm 2\nhttp://h/d/y.htm y.htm 2\n");
    // Skipped tags are not rewritten.
    EXPECT_NE(page.find(R"(<script src="s.js">)"), std::string::npos);
}

TEST_F(ScanFixture, AScriptWithoutItsEndStopsTheScan)
{
    std::string page = R"(<a href="a.htm"><script>var x; <a href="b.htm">)";
    // With no end tag for the script, the scan ends, and the later link stays as written.
    EXPECT_EQ(Describe(Scan(page)), "http://h/d/a.htm a.htm 2\n");
    EXPECT_NE(page.find(R"(<a href="b.htm">)"), std::string::npos);
}

TEST_F(ScanFixture, AScriptEndWithNoLaterTagEndStopsTheScan)
{
    // The end tag's own ">" is not taken: the search for it starts one past.
    std::string page = R"(<script>x</script><a href="b.htm">)";
    // The end tag's ">" does not count as a later tag end; the link after it does, so the scan
    // goes on.
    EXPECT_EQ(Describe(Scan(page)), "http://h/d/b.htm b.htm 2\n");
    page = R"(<script>x</script>)";
    EXPECT_TRUE(Scan(page).empty());
}

TEST_F(ScanFixture, DynamicLinksGetGeneratedNamesAndTheMapKeepsThem)
{
    std::string page = R"(<a href="search.cgi?q=1">1</a><img src="/cgi-bin/x.exe/pic"><a href="search.cgi?q=1">)";
    // Addresses with a query or an .exe path get generated names; the repeated address takes
    // _cgi1.htm again from the name map.
    EXPECT_EQ(Describe(Scan(page)),
              "http://h/d/search.cgi?q=1 _cgi1.htm 21\n"
              "http://h/cgi-bin/x.exe/pic _pic2.gif 22\n"
              "http://h/d/search.cgi?q=1 _cgi1.htm 23\n");
    EXPECT_EQ(state.g_nGenName, 4);

    // Another page of the site, one folder down, meets the same address.
    std::string sub = R"(<a href="../search.cgi?q=1">)";
    std::vector<CLink> links = Scan(sub, "h/d/sub");
    // The joined address keeps "sub/../", does not match the map's entry, and gets a new name with
    // "../" to reach the site folder.
    EXPECT_EQ(Describe(links), "http://h/d/sub/../search.cgi?q=1 ../_cgi4.htm 24\n");
    std::string again = R"(<a href="http://h/d/search.cgi?q=1">)";
    // The full address matches the map, and the stored name comes back as it is, with no "../"
    // added.
    EXPECT_EQ(Describe(Scan(again, "h/d/sub")), "http://h/d/search.cgi?q=1 _cgi1.htm 25\n");
}

TEST_F(ScanFixture, FormsKeepTheirNamesWithoutProgrammedForms)
{
    std::string page = R"(<form action="post.htm"><form action="run.cgi?x">)";
    // With no programmed forms, a plain action keeps its own name and mark 1; a dynamic action is
    // still given a generated name.
    EXPECT_EQ(Describe(Scan(page)), "http://h/d/post.htm post.htm 1\nhttp://h/d/run.cgi?x _cgi1.htm 21\n");
}

TEST_F(ScanWithFormsFixture, FormsGetProgrammedNamesUnlessTheyMail)
{
    std::string page = R"(<form action="post.htm"><form action="mailto:a@b.org"><a href="q.cgi?x">)";
    // The listed form gets a name without the leading underscore; a mailto action keeps its own
    // name.
    EXPECT_EQ(Describe(Scan(page)),
              "http://h/d/post.htm cgi1.htm 21\n"
              "http://h/d/mailto:a@b.org mailto:a@b.org 1\n"
              "http://h/d/q.cgi?x _cgi2.htm 22\n");
}

TEST_F(ScanFixture, RecordsNoMoreThanTheTableHoldsButRewritesAll)
{
    // Only two links are recorded, yet the third tag is still rewritten.
    state.g_nLinkTableSize = 2;
    std::string page = R"(<a href="1.htm"><a href="2.htm"><a href="3.htm">)";
    EXPECT_EQ(Scan(page).size(), 2u);
    EXPECT_NE(page.find(R"(OLDREF="http://h/d/3.htm")"), std::string::npos);
}

TEST_F(ScanFixture, AZeroByteDoesNotEndThePage)
{
    // 33 bytes with a zero in the middle: the scan runs by length and finds both links.
    std::string page = std::string("<a href=\"1.htm\">\0<a href=\"2.htm\">", 33);
    EXPECT_EQ(Scan(page).size(), 2u);
}

// The scan as its rules read, step by step on the whole page text: the reference
// for the splice-once scan.
void ReferenceScan(CCrawlState& state, std::string_view pageFolder, std::vector<CLink>& links, std::string& page)
{
    size_t pos = 0;
    std::string_view found;
    for (;;) {
        // tagPos points just past the "<", and pos moves there as well.
        size_t tagPos = ExtractBetween(found, page, pos, "<", ">");
        if (tagPos == std::string::npos)
            return;
        const std::string tag(found);
        // The end is searched in an upper-cased copy of the whole page, from pos, so any case of
        // </script> ends the block.
        if (tag.size() > 7 && UpperCase(tag.substr(0, 7)) == "<SCRIPT") {
            std::string upper = UpperCase(page);
            std::string_view end;
            if (ExtractBetween(end, upper, pos, "</SCRIPT", ">") == std::string::npos)
                return;
            continue;
        }
        // Only the "<" has been passed, so tags inside a "<!" comment are found on the next turn.
        if (tag[1] == '!')
            continue;
        CAttribute attribute = AttributeKind(tag);
        if (attribute.nKind < 0)
            continue;
        CLink link = NameLink(state, pageFolder, tag, attribute);
        if (auto rewritten = RewriteLink(tag, attribute.nPos, link.strLocalName, link.strAddress))
            page = page.substr(0, tagPos - 1) + *rewritten + page.substr(tagPos - 1 + tag.size());
        // pos moves by the original tag's length, so after a longer rewrite it lands inside the
        // new text before the next "<" is searched.
        pos = tagPos + tag.size() - 1;
        // Runs of "/" fold in the recorded name only, after the tag has been rewritten.
        CollapseRepeats(link.strLocalName, '/');
        // The table limit caps recording but not the scan.
        if (links.size() < static_cast<size_t>(state.g_nLinkTableSize))
            links.push_back(link);
    }
}

TEST(ScanPage, GivesTheBytesOfTheStepByStepScan)
{
    // The pieces build tags, quotes, script and comment markers, dynamic addresses, climbs, and
    // other hosts at random.
    const char* pieces[] = {
        "<",          ">",        "<a href=",       " HREF=",     "x.htm",    "\"",     "'",        " ",
        "=",          "<script>", "</script>",      "<!--",       "-->",      "?",      "<img src=", "URL=",
        "p.gif",      "/",        "../",            "http://h/d/", "http://o/", "<<",     "<>",       "a",
        "<form action=", "SRC=",  "<frame src=",    ".cgi/",      "GROUND=",  "<SCRIPT", "<body background=",
        "|",          "\n",       "mailto:",
    };
    std::mt19937 random(11);
    for (int round = 0; round < 3000; ++round) {
        std::string page;
        for (int n = 5 + static_cast<int>(random() % 40); n > 0; --n)
            page += pieces[random() % std::size(pieces)];
        std::string expected = page;

        CRecordingView view;
        // Every third round has a forms list, so form naming is compared as well.
        std::string forms = round % 3 == 0 ? "http://h/d/x\r\n" : "";
        CCrawlState fast(view, "", "", forms), slow(view, "", "", forms);
        for (CCrawlState* state : {&fast, &slow}) {
            state->g_strSiteHost = "h";
            state->g_strSiteFolderUrl = "http://h/d";
            state->g_strSiteFolder = "h/d";
            state->g_nLinkTableSize = 5;
        }
        std::vector<CLink> fastLinks, slowLinks;
        ScanPage(fast, "h/d/s", fastLinks, page);
        ReferenceScan(slow, "h/d/s", slowLinks, expected);
        // The page bytes, the recorded links and the generated-name counter must all agree.
        ASSERT_EQ(page, expected) << "round " << round;
        ASSERT_EQ(Describe(fastLinks), Describe(slowLinks)) << "round " << round;
        ASSERT_EQ(fast.g_nGenName, slow.g_nGenName);
    }
}

}  // namespace
