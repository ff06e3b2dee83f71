/*
 * Tests RewriteLinks, which writes a page again with chosen links replaced by local names. Each
 * found link has an optional CLinkEdit. An edited attribute link becomes a double-quoted local
 * name followed by OLDREF with the old address, while srcset, style, refresh and CSS links get
 * only the local name. For each edit the function also returns where its local name landed in the
 * output (CPlacedName). The links must come in page order, and a random test checks that rewriting
 * never changes the visible text or the links a new scan finds.
 */
#include <gtest/gtest.h>

#include <random>

#include "LinkScanner.h"
#include "ReferenceScanner.h"

namespace {

// Edits for every link whose number (from 1) is in `which`: LOCAL is "L" + number,
// ADDRESS "A" + number.
std::vector<std::optional<CLinkEdit>> Edits(size_t count, std::initializer_list<int> which)
{
    // One empty edit per found link. at() throws std::out_of_range if a number in `which` is past
    // `count`.
    std::vector<std::optional<CLinkEdit>> edits(count);
    for (int n : which) {
        const std::string number = std::to_string(n);
        edits.at(static_cast<size_t>(n - 1)) = CLinkEdit{"L" + number, "A" + number};
    }
    return edits;
}

// An unedited link must report zero length. An edited one must point at exactly its local name in
// the output, which is what lets callers find the names again.
void CheckPlaced(const std::string& out, const std::vector<std::optional<CLinkEdit>>& edits,
                 const std::vector<CPlacedName>& placed)
{
    ASSERT_EQ(placed.size(), edits.size());
    for (size_t i = 0; i < edits.size(); ++i) {
        if (!edits[i]) {
            EXPECT_EQ(placed[i].nLength, 0u);
            continue;
        }
        EXPECT_EQ(out.substr(placed[i].nStart, placed[i].nLength), edits[i]->strLocal) << out;
    }
}

// The tag's tail changes in fixed ways. Once an attribute link in a tag is edited, the tag closes
// with " >" (or keeps "  >" and " />"), and a '/' at the end of an unquoted value goes with the
// old value. Unedited links before or after stay byte for byte. In srcset, style and refresh only
// the URL itself is swapped, and a link inside a comment is rewritten like any other.
TEST(RewriteLinks, ByteExact)
{
    struct Case {
        bool bCss;
        std::string_view text;
        std::initializer_list<int> edited;
        const char* expected;
    } cases[] = {
        {false, "<a href=x>", {1}, R"(<a href="L1" OLDREF="A1" >)"},
        {false, "<img src=p2.gif width=2>", {1}, R"(<img src="L1" OLDREF="A1" width=2 >)"},
        {false, R"(<img src="a" />)", {1}, R"(<img src="L1" OLDREF="A1" />)"},
        {false, "<video src=a poster=b>", {1, 2}, R"(<video src="L1" OLDREF="A1" poster="L2" OLDREF="A2" >)"},
        {false, "<video src=a poster=b>", {2}, R"(<video src=a poster="L2" OLDREF="A2" >)"},
        {false, "<video src=a poster=b>", {1}, R"(<video src="L1" OLDREF="A1" poster=b >)"},
        {false, R"(<a href="x.htm" title="1 > 0">t</a>)", {1}, R"(<a href="L1" OLDREF="A1" title="1 > 0" >t</a>)"},
        {false, R"(<a href="x"title=y>)", {1}, R"(<a href="L1" OLDREF="A1" title=y >)"},
        {false, "<a\thref='x'\n>", {1}, "<a\thref=\"L1\" OLDREF=\"A1\" >"},
        {false, R"(<a href="x"  >)", {1}, R"(<a href="L1" OLDREF="A1"  >)"},
        {false, "<a href=x/>", {1}, R"(<a href="L1" OLDREF="A1" >)"},
        {false, "<a href=>", {1}, R"(<a href="L1" OLDREF="A1" >)"},
        {false, "<a href=x><a href=y>", {2}, R"(<a href=x><a href="L2" OLDREF="A2" >)"},
        {false, R"(<img srcset="a.png 1x, b.png 2x">)", {1, 2}, R"(<img srcset="L1 1x, L2 2x">)"},
        {false, R"(<img src=a.png srcset="b.png 2x">)", {1, 2}, R"(<img src="L1" OLDREF="A1" srcset="L2 2x" >)"},
        {false, R"(<img srcset="b.png 2x" src=a.png>)", {1, 2}, R"(<img srcset="L1 2x" src="L2" OLDREF="A2" >)"},
        {false, R"x(<div style="background:url(&quot;c.png&quot;)">)x", {1}, R"x(<div style="background:url(&quot;L1&quot;)">)x"},
        {false, R"(<meta http-equiv=refresh content="0; url=x.htm">)", {1}, R"(<meta http-equiv=refresh content="0; url=L1">)"},
        {false, "<!-- <a href=c> --><p>text", {1}, R"(<!-- <a href="L1" OLDREF="A1" > --><p>text)"},
        {true, "@import \"a.css\"; b{background:url( b.png )}", {1, 2}, "@import \"L1\"; b{background:url( L2 )}"},
    };
    for (const Case& c : cases) {
        const CFoundLinks links = c.bCss ? ScanCss(c.text) : ScanHtml(c.text);
        const std::vector<std::optional<CLinkEdit>> edits = Edits(links.size(), c.edited);
        std::vector<CPlacedName> placed;
        const std::string out = RewriteLinks(c.text, links, edits, placed);
        EXPECT_EQ(out, c.expected) << c.text;
        CheckPlaced(out, edits, placed);
    }
}

TEST(RewriteLinks, EscapesTheAddress)
{
    // The OLDREF value has '&', '"', '<' and '>' written as references, so an address cannot close
    // the attribute or open a tag.
    const std::string_view page = "<a href=x>";
    std::vector<CPlacedName> placed;
    EXPECT_EQ(RewriteLinks(page, ScanHtml(page), {CLinkEdit{"l.htm", R"(http://h/?a=1&b="<x>")"}}, placed),
              R"(<a href="l.htm" OLDREF="http://h/?a=1&amp;b=&quot;&lt;x&gt;&quot;" >)");
}

TEST(RewriteLinks, RefusesLinksOutOfOrder)
{
    // With the two links swapped, both calls throw std::invalid_argument. The second passes one
    // edit for the two swapped links.
    const std::string_view page = "<a href=x><a href=y>";
    CFoundLinks links = ScanHtml(page);
    std::swap(links[0], links[1]);
    std::vector<CPlacedName> placed;
    EXPECT_THROW(RewriteLinks(page, links, Edits(2, {1, 2}), placed), std::invalid_argument);
    EXPECT_THROW(RewriteLinks(page, links, Edits(1, {1}), placed), std::invalid_argument);
}

// Pages built at random from tags of every link kind, quotes and ">" in values,
// comments, scripts, styles, srcsets and text: whatever safe local names replace their
// links, the reader sees the same text, and a new scan finds the same links holding the
// local names.
TEST(RewriteLinks, KeepsTheVisibleTextOfEveryPage)
{
    // Unlike the scanner's pieces, the script, textarea, title and style pieces here are whole, so
    // most pages keep their structure across the rewrite.
    const char* pieces[] = {
        "<a href=",      "<a href='x.htm' title=\"1 > 0\">", "<img src=",     "<img srcset=\"a.png 1x, b,c.png 2x\"",
        " src=",         " width=2",       "<link rel=stylesheet href=", "<meta http-equiv=refresh content=\"0; url=",
        "\"",            "'",              ">",              " ",             "\n",              "/",
        "x.htm",         "p.gif",          "#f",             "&amp;",         "&quot;",          "<!--",
        "-->",           "<script>var a='<a href=s.htm>';</script>", "<script src=s.js>", "</script>",
        "<style>p{background:url(q.png)} @import 'i.css';</style>", " style=\"background:url(&quot;u.png&quot;)\"",
        "<textarea><a href=t.htm></textarea>", "<title>T <b></title>", "<video poster=", " title=\"a>b\"",
        "Some text ",    "more > words ",  "<p>",            "</p>",          "&lt;b&gt;",       "<form action=",
        "<td background=", "<use xlink:href=", "<frame src=",  "<br/>",         "<",               "</a>",
    };
    // Local names draw on characters such as '?', '#', '=' and '%'. Addresses draw on quotes, '<',
    // '>', '&' and space, the characters that OLDREF must escape.
    const std::string localChars = "abcXYZ019/._-?#=%";
    const std::string addressChars = "ab&<>\"' =:/";
    std::mt19937 random(5);
    // Gives from to from + 7 characters: a local name has 1 to 8 characters, and an address 0 to
    // 7.
    auto randomText = [&random](const std::string& chars, size_t from) {
        std::string text;
        for (size_t n = from + random() % 8; n > 0; --n)
            text += chars[random() % chars.size()];
        return text;
    };
    // Seed 5 and 3000 rounds of 3 to 32 pieces each. About three links in four are edited, since
    // random() % 4 is zero a quarter of the time.
    for (int round = 0; round < 3000; ++round) {
        std::string page;
        for (int n = 3 + static_cast<int>(random() % 30); n > 0; --n)
            page += pieces[random() % std::size(pieces)];
        const CFoundLinks links = ScanHtml(page);
        std::vector<std::optional<CLinkEdit>> edits(links.size());
        for (std::optional<CLinkEdit>& edit : edits)
            if (random() % 4 != 0)
                edit = CLinkEdit{randomText(localChars, 1), randomText(addressChars, 0)};

        std::vector<CPlacedName> placed;
        const std::string out = RewriteLinks(page, links, edits, placed);
        ASSERT_EQ(VisibleText(out), VisibleText(page)) << "round " << round << ": " << page << "\n=> " << out;
        CheckPlaced(out, edits, placed);

        // Rescanning the output must give the same number of links, each with the same kind and
        // form. The value must be the new local name where edited, and the old value elsewhere.
        const CFoundLinks again = ScanHtml(out);
        ASSERT_EQ(again.size(), links.size()) << "round " << round << ": " << page << "\n=> " << out;
        for (size_t i = 0; i < links.size(); ++i) {
            EXPECT_EQ(again[i].kind, links[i].kind);
            EXPECT_EQ(again[i].form, links[i].form);
            EXPECT_EQ(again[i].value, edits[i] ? std::string_view(edits[i]->strLocal) : links[i].value)
                << "round " << round << ": " << page << "\n=> " << out;
        }
    }
}

}  // namespace
