/*
 * Tests how ScanHtml finds links in HTML: where each value lies, how it reads once decoded, and
 * which kind of link it is. Most tests are tables of small pages. CheckTable compares what
 * DescribeLinks prints for each page with the expected text and checks where each link's tag ends.
 * The last test builds thousands of pages at random and asks ScanHtml and ReferenceScanHtml to
 * agree exactly, so a change to the fast scanner that the step-by-step reference does not share
 * fails there.
 */
#include <gtest/gtest.h>

#include <random>

#include "FoundLinkText.h"
#include "LinkScanner.h"
#include "ReferenceScanner.h"

namespace {

// One row of a table: a short name shown on failure, the page to scan, and the expected
// description of every link found in it, in page order.
struct Case {
    const char* what;
    std::string_view page;
    const char* links;  // as DescribeLinks writes them
};

// Scans each page, compares the description, and checks every link's nTagEnd. The rule is that
// nTagEnd lies inside the page, on a '>', and not before the link's nEnd. A StyleUrl link whose
// nTagEnd is zero is left out of that check, while style-attribute URLs still get it.
void CheckTable(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        const CFoundLinks links = ScanHtml(c.page);
        EXPECT_EQ(DescribeLinks(c.page, links), c.links) << c.what << ": " << c.page;
        for (const CFoundLink& link : links) {
            if (link.kind != LinkKind::StyleUrl || link.nTagEnd != 0) {
                EXPECT_TRUE(link.nTagEnd < c.page.size() && c.page[link.nTagEnd] == '>' && link.nTagEnd >= link.nEnd)
                    << c.what << ": the tag of " << link.value << " ends at " << link.nTagEnd;
            }
        }
    }
}

// A tag ends at the first '>' that is not inside a quoted value, even when that '>' sits in the
// link's own value. A quote inside an attribute name does not open a value. An unclosed quote, or
// a tag with no '>', stops the scan, so later links are lost: in "<a href=a.htm><img src=b.gif"
// only a.htm is found.
TEST(ScanHtml, ATagEndsAtTheFirstGreaterThanOutsideQuotes)
{
    CheckTable({
        {"'>' in a double-quoted value before", R"(<a title="a>b" href="x.htm">t</a>)", "Page 2 A [\"x.htm\"] x.htm\n"},
        {"'>' in a single-quoted value before", "<a title='a>b' href='x.htm'>", "Page 2 A ['x.htm'] x.htm\n"},
        {"'>' in the link's own value", R"(<a class="headerlink" href="#envvar:CTEST_<num>" title="Permalink">¶</a>)",
         "Page 2 A [\"#envvar:CTEST_<num>\"] #envvar:CTEST_<num>\n"},
        {"'>' in its own single-quoted value", "<img src='a>b.gif'>", "Requisite 4 A ['a>b.gif'] a>b.gif\n"},
        {"'>' in a value after", R"(<a href="x.htm" alt="1 > 0" title='2>1'><a href=y.htm>)",
         "Page 2 A [\"x.htm\"] x.htm\nPage 2 A [y.htm] y.htm\n"},
        {"a quote inside the other quotes", R"(<a title='say "hi"' href="x.htm">)", "Page 2 A [\"x.htm\"] x.htm\n"},
        {"a quote in a name is no quote", R"(<a x"y=1 href=x.htm>)", "Page 2 A [x.htm] x.htm\n"},
        {"an unclosed quote ends the scan", R"(<a href="a.htm"><a href="b.htm" title="oops>text)",
         "Page 2 A [\"a.htm\"] a.htm\n"},
        {"a tag without '>' ends the scan", "<a href=a.htm><img src=b.gif", "Page 2 A [a.htm] a.htm\n"},
        {"an unclosed quote in a value ending the page", "<a href='x.htm", ""},
        {"unquoted values end at white space or '>'", "<a href=x.htm>b<img src=p.gif width=2>",
         "Page 2 A [x.htm] x.htm\nRequisite 4 A [p.gif] p.gif\n"},
        {"an unquoted value keeps quotes and '/'", "<a href=x'y/>", "Page 2 A [x'y/] x'y/\n"},
        {"white space around '='", "<img src = \"a.gif\" >", "Requisite 4 A [\"a.gif\"] a.gif\n"},
        {"no white space after a quoted value", R"(<a href="x.htm"title=y>)", "Page 2 A [\"x.htm\"] x.htm\n"},
        {"attribute and tag names in any case", "<A HREF=\"x.htm\"><IMG Src='p.gif'><Form AcTion=f.cgi>",
         "Page 2 A [\"x.htm\"] x.htm\nRequisite 4 A ['p.gif'] p.gif\nForm 1 A [f.cgi] f.cgi\n"},
        {"'<' that opens no tag", "a < b <3 <= <a href=x>", "Page 2 A [x] x\n"},
        {"end tags hold no links", "</a href=x.htm><a href=y>", "Page 2 A [y] y\n"},
        {"doctype and processing instructions", "<!DOCTYPE html><?xml version=\"1.0\"?></ x><a href=x>",
         "Page 2 A [x] x\n"},
    });
}

// Shows the bracketed raw text next to the decoded value. References are decoded with or without
// ';' as browsers do, and white space is trimmed even when written as a reference. href="" and
// href= still give a link with an empty value, but a bare href gives none, so the third tag of
// that row adds nothing. Any data: value, in any case and after white space, is dropped.
TEST(ScanHtml, ValuesAsTheyAreMeant)
{
    CheckTable({
        {"a fragment is a link like any other", R"(<a href="#x">)", "Page 2 A [\"#x\"] #x\n"},
        {"mailto and javascript too", R"(<a href="mailto:me@x.org"><a href='javascript:go()'>)",
         "Page 2 A [\"mailto:me@x.org\"] mailto:me@x.org\nPage 2 A ['javascript:go()'] javascript:go()\n"},
        {"empty values", R"(<a href=""><a href=><a href>)", "Page 2 A [\"\"] \nPage 2 A [] \n"},
        {"surrounding white space trimmed", "<a href=\" \tx.htm\n\">", "Page 2 A [\" \tx.htm\n\"] x.htm\n"},
        {"character references", R"(<a href="p.htm?a=1&amp;b=2&lt;&#x2F;&#47;&eacute;">)",
         "Page 2 A [\"p.htm?a=1&amp;b=2&lt;&#x2F;&#47;&eacute;\"] p.htm?a=1&b=2<//\xC3\xA9\n"},
        {"references without ';' as browsers read them", R"(<a href="?a=1&copy=2&lt&ampx">)",
         "Page 2 A [\"?a=1&copy=2&lt&ampx\"] ?a=1&copy=2<&ampx\n"},
        {"a reference to white space is trimmed too", R"(<a href="&#32;x.htm&#9;">)",
         "Page 2 A [\"&#32;x.htm&#9;\"] x.htm\n"},
        {"data: URLs are no links", R"(<img src="data:image/png;base64,AAA"><img src=' DATA:x'><a href=y>)",
         "Page 2 A [y] y\n"},
    });
}

// On link, only the listed rels (stylesheet, icon in any case, preload, modulepreload, manifest,
// the touch icons) give Requisite links. Every other rel, or no rel, gives the kind shown for
// pages, and "stylesheets" is not read as "stylesheet". href counts on any tag, even div. poster
// and data count only on the tags shown, so on a div they give nothing. A tag with several link
// attributes yields them in attribute order.
TEST(ScanHtml, EachLinkAttributeWithItsRoleAndKind)
{
    CheckTable({
        {"a and area", R"(<a href=a.htm><area href=b.htm><div href=c.htm>)",
         "Page 2 A [a.htm] a.htm\nPage 2 A [b.htm] b.htm\nPage 2 A [c.htm] c.htm\n"},
        {"link: a style sheet, an icon, preloads", R"(<link rel="stylesheet" href="s.css"><link href=i.ico rel="Shortcut Icon">)"
                                                    R"(<link rel=preload href=f.woff2><link rel="ModulePreload" href=m.js>)"
                                                    R"(<link rel=manifest href=m.json><link rel=apple-touch-icon-precomposed href=t.png>)",
         "Requisite 2 A [\"s.css\"] s.css\nRequisite 2 A [i.ico] i.ico\nRequisite 2 A [f.woff2] f.woff2\n"
         "Requisite 2 A [m.js] m.js\nRequisite 2 A [m.json] m.json\nRequisite 2 A [t.png] t.png\n"},
        {"link: other rels may name pages: the crawl tells by the name",
         R"(<link rel="next" href="n.htm"><link href=c.htm><link rel=stylesheets href=x>)",
         "Page 10 A [\"n.htm\"] n.htm\nPage 10 A [c.htm] c.htm\nPage 10 A [x] x\n"},
        {"base", R"(<base href="http://h/d/">)", "Base 2 A [\"http://h/d/\"] http://h/d/\n"},
        {"form action, and any tag's action", "<form action=post.cgi method=post><x-form action=a>",
         "Form 1 A [post.cgi] post.cgi\nForm 1 A [a] a\n"},
        {"frames", "<frame src=f.htm><IFRAME SRC=i.htm>", "Page 3 A [f.htm] f.htm\nPage 3 A [i.htm] i.htm\n"},
        {"pictures", "<img src=a.gif><input type=image src=go.gif><input src=any.gif>",
         "Requisite 4 A [a.gif] a.gif\nRequisite 4 A [go.gif] go.gif\nRequisite 4 A [any.gif] any.gif\n"},
        {"backgrounds", "<body background=bg.jpg><td background='t.jpg'>",
         "Requisite 5 A [bg.jpg] bg.jpg\nRequisite 5 A ['t.jpg'] t.jpg\n"},
        {"several links in one tag, in order", "<video src=v.mp4 poster=p.jpg>",
         "Requisite 6 A [v.mp4] v.mp4\nRequisite 4 A [p.jpg] p.jpg\n"},
        {"media, objects and other src", "<audio src=a.ogg><source src=s.webm><track src=t.vtt><embed src=e.swf>"
                                         "<object data=gin.svg type=image/svg+xml><x-widget src=w.js>",
         "Requisite 6 A [a.ogg] a.ogg\nRequisite 6 A [s.webm] s.webm\nRequisite 6 A [t.vtt] t.vtt\n"
         "Requisite 6 A [e.swf] e.swf\nRequisite 6 A [gin.svg] gin.svg\nRequisite 6 A [w.js] w.js\n"},
        {"poster and data only where they are links", "<div poster=p.jpg data=d.bin>", ""},
        {"svg image and use", R"(<image href="p.png"/><image xlink:href="q.png"/><use xlink:href="sprite.svg#icon"/>)",
         "Requisite 4 A [\"p.png\"] p.png\nRequisite 4 A [\"q.png\"] q.png\n"
         "Requisite 6 A [\"sprite.svg#icon\"] sprite.svg#icon\n"},
        {"picture has no link of its own", "<picture><source srcset=a.webp><img src=a.jpg></picture>",
         "Requisite 4 T [a.webp] a.webp\nRequisite 4 A [a.jpg] a.jpg\n"},
    });
}

// The bodies of script, textarea and title are not read as markup. A body ends only at its own end
// tag, matched as a whole name in any case: "</scripts>" does not end a script, "</SCRIPT >" does.
// When a script is never closed, the rest of the page yields nothing.
TEST(ScanHtml, ScriptTextareaAndTitleBodiesAreSkipped)
{
    CheckTable({
        {"script src is a link, its body is not read",
         R"(<script src="s.js">document.write('<a href="in.htm">')</script><a href="after.htm">)",
         "Requisite 6 A [\"s.js\"] s.js\nPage 2 A [\"after.htm\"] after.htm\n"},
        {"the end tag in any case, and only as a whole name",
         "<script>x = '</scripts>'; y = '<a href=no.htm>'</SCRIPT ><a href=yes.htm>", "Page 2 A [yes.htm] yes.htm\n"},
        {"a script written by an old-style script does not end it",
         R"(<script><!-- document.write("<script src=a.js></script><a href=in.htm>"); --></script><a href=out.htm>)",
         "Page 2 A [out.htm] out.htm\n"},
        {"a script without its end ends the scan", "<a href=a.htm><script>var s = '<a href=x.htm>'", "Page 2 A [a.htm] a.htm\n"},
        {"textarea and title", "<title><a href=t.htm></title><textarea><img src=x.gif></TEXTAREA><a href=y.htm>",
         "Page 2 A [y.htm] y.htm\n"},
    });
}

// Tags inside a comment are still scanned, so c.htm is found, but no tag may run past the "-->". A
// tag that would is dropped, and scanning goes on after the comment. "<!-->" and "<!--->" close at
// once. A comment left open to the end of the page still has its tags scanned.
TEST(ScanHtml, TagsInsideCommentsEndWithTheComment)
{
    CheckTable({
        {"a tag inside a comment", R"(<!-- <a href="c.htm"> --><a href=d.htm>)",
         "Page 2 A [\"c.htm\"] c.htm\nPage 2 A [d.htm] d.htm\n"},
        {"a conditional comment", R"(<!--[if lt IE 9]><script src="shiv.js"></script><![endif]-->)",
         "Requisite 6 A [\"shiv.js\"] shiv.js\n"},
        {"an inner tag that would run past '-->'", R"(<!-- <a href="x.htm" title="--> <a href=y.htm>)",
         "Page 2 A [y.htm] y.htm\n"},
        {"an inner tag without '>'", "<!-- <img src=a.gif --><a href=b.htm>", "Page 2 A [b.htm] b.htm\n"},
        {"a script in a comment ends with the comment", "<!-- <script> <a href=x> --><a href=y>", "Page 2 A [y] y\n"},
        {"'<!-->' and '<!--->' are whole comments", "<!--><a href=a><!---><a href=b>", "Page 2 A [a] a\nPage 2 A [b] b\n"},
        {"a comment to the end of the page", "<!-- <a href=a> <!-- <a href=b>", "Page 2 A [a] a\nPage 2 A [b] b\n"},
    });
}

// A refresh needs http-equiv refresh in any order and case, and a content that starts with a
// number of seconds. The number may have a fraction, as in 1.5. After ';' or ',' comes the
// address, with an optional "url =", surrounding quotes and white space stripped. content="10" or
// "10; " is only a reload and gives no link, and content without seconds gives none either.
TEST(ScanHtml, MetaRefresh)
{
    CheckTable({
        {"seconds and url=", R"(<meta http-equiv="refresh" content="5; url=next.htm">)", "Page 8 T [next.htm] next.htm\n"},
        {"any case, quotes", R"(<META HTTP-EQUIV=Refresh CONTENT="0;URL='q.htm'">)", "Page 8 T [q.htm] q.htm\n"},
        {"content first, a comma, no url=", R"(<meta content="3,u.htm" http-equiv="refresh">)", "Page 8 T [u.htm] u.htm\n"},
        {"white space around '=' and inside the quotes", R"(<meta http-equiv="refresh" content="0; url = ' a b.htm ' x">)",
         "Page 8 T [a b.htm] a b.htm\n"},
        {"references decoded", R"(<meta http-equiv="refresh" content="1.5; URL=&quot;r.htm?a&amp;b&quot;">)",
         "Page 8 T [r.htm?a&amp;b] r.htm?a&b\n"},
        {"a plain reload", R"(<meta http-equiv="refresh" content="10"><meta http-equiv=refresh content="10; ">)", ""},
        {"no seconds", R"(<meta http-equiv="refresh" content="url=x.htm">)", ""},
        {"not a refresh", R"(<meta name="description" content="0; url=x.htm">)", ""},
    });
}

// Each srcset candidate becomes its own link, and its descriptor is not part of the value. A comma
// inside a URL is kept, while a trailing comma ends the candidate. Commas inside descriptor
// parentheses do not split. In the unquoted row there is no white space, so
// "&#x2F;a.png,data:x,b.png" stays one candidate, decoded to "/a.png,data:x,b.png". A candidate
// that starts with data: is dropped. srcset counts only on img and source.
TEST(ScanHtml, Srcset)
{
    CheckTable({
        {"density descriptors", R"(<img srcset="a.png 1x, b.png 2x" src="c.png">)",
         "Requisite 4 T [a.png] a.png\nRequisite 4 T [b.png] b.png\nRequisite 4 A [\"c.png\"] c.png\n"},
        {"width descriptors, sizes untouched",
         R"(<source srcset="s-480.jpg 480w,s-800.jpg 800w" sizes="(max-width: 600px) 480px, 800px">)",
         "Requisite 4 T [s-480.jpg] s-480.jpg\nRequisite 4 T [s-800.jpg] s-800.jpg\n"},
        {"commas inside URLs; trailing commas end a candidate", "<img srcset='i,1.png 1x, i,2.png,  j.png'>",
         "Requisite 4 T [i,1.png] i,1.png\nRequisite 4 T [i,2.png] i,2.png\nRequisite 4 T [j.png] j.png\n"},
        {"a comma inside descriptor parentheses", R"(<img srcset="a.png (x, y) 1x, b.png">)",
         "Requisite 4 T [a.png] a.png\nRequisite 4 T [b.png] b.png\n"},
        {"unquoted, with references and a data: candidate", "<img srcset=&#x2F;a.png,data:x,b.png>",
         "Requisite 4 T [&#x2F;a.png,data:x,b.png] /a.png,data:x,b.png\n"},
        {"a data: candidate left out", R"(<img srcset="data:image/gif;base64,R0 1x, b.png 2x">)",
         "Requisite 4 T [b.png] b.png\n"},
        {"srcset of other tags is no link", R"(<div srcset="a.png 1x">)", ""},
    });
}

// The body of a style element is read as CSS for url() and @import, never as markup, so tags
// inside comments or strings there give nothing. A style block left open runs to the end of the
// page. Style attributes are decoded before CSS scanning, so &quot; acts as a quote around "c
// d.png".
TEST(ScanHtml, StyleBlocksAndAttributesAreStyleSheets)
{
    CheckTable({
        {"a style block", R"(<style>body { background: url(bg.png) } @import "a.css";</style><a href="x.htm">)",
         "Requisite 9 T [bg.png] bg.png\nRequisite 9 T [a.css] a.css\nPage 2 A [\"x.htm\"] x.htm\n"},
        {"a style block is no markup", "<style>/* <a href=x.htm> */ p::after { content: '<img src=y.gif>' }</style>", ""},
        {"a style block to the end of the page", "<style>p { background: url( z.png ) }", "Requisite 9 T [z.png] z.png\n"},
        {"a style attribute", R"(<div style="background: url('b.png'); color: red" class=x>)",
         "Requisite 9 T [b.png] b.png\n"},
        {"quotes written as references", R"x(<div style="background:url(&quot;c d.png&quot;)">)x",
         "Requisite 9 T [c d.png] c d.png\n"},
        {"references inside a URL", R"(<p style='background:url(a.png?x=1&amp;y=2)'>)",
         "Requisite 9 T [a.png?x=1&amp;y=2] a.png?x=1&y=2\n"},
        {"a style attribute among other links", R"x(<td background=t.gif style="background-image:url(u.gif)" >)x",
         "Requisite 5 A [t.gif] t.gif\nRequisite 9 T [u.gif] u.gif\n"},
    });
}

// The scanner against the reference on pages built at random from pieces that matter:
// tags of every link kind, quotes, ">" in values, comments, scripts, styles, srcsets,
// references and noise.
TEST(ScanHtml, FindsWhatTheStepByStepReferenceFinds)
{
    // Fragments that are pasted together at random. ">" is listed twice, so it is drawn twice as
    // often. Some entries are whole, tricky tags such as the refresh and srcset variants, and
    // others are half-open tags, stray quotes and near-miss end tags like "</scripty>".
    const char* pieces[] = {
        "<a href=",     "<A HREF='",      "<img src=",        "<img srcset=\"",   "<source srcset='",
        " srcset=",     " src=",          " href=",           "<link rel=stylesheet href=", "<link rel=next href=",
        "<meta http-equiv=refresh content=\"", "0; url=",    "5,",               "url=",           "'",
        "\"",           ">",              ">",                " ",                "\n",             "=",
        "/",            "x.htm",          "p.gif",            "#f",               "data:x",         " 2x",
        " 480w",        ",",              "a,b.png",          "&amp;",            "&quot;",         "&#x2F;",
        "&lt",          "<!--",           "-->",              "<!-->",            "<script>",       "</script>",
        "<script src=s.js>", "</SCRIPT ", "<style>",          "</style>",         "url(",           ")",
        "url('q.png')", "@import ",       "/*",               "*/",               "\\",             "<textarea>",
        "</textarea>",  "<title>",        "</title>",         " style=\"background:url(", "<video poster=", " title=\"a>b\"",
        "<!DOCTYPE html>", "<?x?>",       "</",               "<",                "text ",          "<form action=",
        "<base href=",  "<object data=",  "<td background=",  "<use xlink:href=", "<image href=",   "<iframe src=",
        "<input src=",  "<embed src=",    "<br/>",            "<p>",              "</p>",           "<a title='x\"y' ",
        "(",            "\t",             "&#32;",            "<x",               "\xC3\xA9",       "u",
        "1x,",          "a.png,",         ", ",               "<img srcset=\"a.png 1x,b.png,, c,d.png 2x\">",
        "<img srcset='u (1, 2) 3x' src=v.gif>", "<meta http-equiv=refresh content=\"0;URL='r.htm'\">",
        "<meta content=5 http-equiv=refresh>", "<meta http-equiv=\"Refresh\" content='1; u.htm'>",
        "<style>a{b:url( s.png )}@import 'i.css';</style>", " style='x:url(\"y.png\")'",
        " style=\"background:url(&quot;z.png&quot;)\"", "url(\"",   "url(&quot;",
        "</scripty>",   "</titles>",      "<img/src=",        "/href=",          "<!--->",
        "<script><!--", "<script ",       "--",               "<!-",
    };
    // A fixed seed: std::mt19937 is fully specified, so every run builds the same 5000 pages, and
    // a failing round can be replayed by its number.
    std::mt19937 random(2024);
    for (int round = 0; round < 5000; ++round) {
        std::string page;
        // Each page has 3 to 42 pieces, since random() % 40 gives 0 to 39.
        for (int n = 3 + static_cast<int>(random() % 40); n > 0; --n)
            page += pieces[random() % std::size(pieces)];
        // ASSERT stops at the first page where the two scanners differ. It prints the round and
        // the page so the case can be copied into a table above.
        ASSERT_EQ(DescribeExactly(ScanHtml(page)), DescribeExactly(ReferenceScanHtml(page)))
            << "round " << round << ": " << page;
    }
}

}  // namespace
