#include <gtest/gtest.h>

#include <random>

#include "FoundLinkText.h"
#include "LinkScanner.h"
#include "ReferenceScanner.h"

namespace {

TEST(ScanCss, Table)
{
    struct Case {
        const char* what;
        std::string_view sheet;
        const char* links;  // as DescribeLinks writes them
    } cases[] = {
        {"unquoted", "a { background: url(x.png) }", "Requisite 9 T [x.png] x.png\n"},
        {"white space inside the parentheses", "a{background:url( x.png\t)}", "Requisite 9 T [x.png] x.png\n"},
        {"quoted both ways, the quotes not replaced", R"(url("x y.png") url( 'q.png' ))",
         "Requisite 9 T [x y.png] x y.png\nRequisite 9 T [q.png] q.png\n"},
        {"any case", "URL(a.png) Url(b.png)", "Requisite 9 T [a.png] a.png\nRequisite 9 T [b.png] b.png\n"},
        {"@import both ways", "@import \"a.css\";\n@import 'b.css' screen;\n@import url(c.css);\n@IMPORT url(\"d.css\") print;",
         "Requisite 9 T [a.css] a.css\nRequisite 9 T [b.css] b.css\nRequisite 9 T [c.css] c.css\n"
         "Requisite 9 T [d.css] d.css\n"},
        {"@import with a comment before its string", "@import /* x */ \"a.css\";", "Requisite 9 T [a.css] a.css\n"},
        {"escapes decoded", R"(url(a\(b\).png) url("\66 oo.png") url(a\31 b.png) url("caf\e9.png"))",
         "Requisite 9 T [a\\(b\\).png] a(b).png\nRequisite 9 T [\\66 oo.png] foo.png\n"
         "Requisite 9 T [a\\31 b.png] a1b.png\nRequisite 9 T [caf\\e9.png] caf\xC3\xA9.png\n"},
        {"an escaped line break continues a string", "url(\"a\\\nb.png\")", "Requisite 9 T [a\\\nb.png] ab.png\n"},
        {"an escaped name", R"(\75 rl(e.png) @\69mport "i.css";)", "Requisite 9 T [e.png] e.png\nRequisite 9 T [i.css] i.css\n"},
        {"comments skipped", "/* url(no.png) @import 'no.css'; */ b { background: url(yes.png) }",
         "Requisite 9 T [yes.png] yes.png\n"},
        {"strings holding url( are no links", R"x(p::after { content: "url(no.png)" } q { quotes: '@import "n.css"' } s{ background:url(yes.png) })x",
         "Requisite 9 T [yes.png] yes.png\n"},
        {"a string that is not an @import", R"(@media print { a { content: "x.css" } })", ""},
        {"only a whole name is url", "myurl(x) xurl(y) -url(z) #url(w) 1url(v) +url(u.png)", "Requisite 9 T [u.png] u.png\n"},
        {"bad URLs are skipped to their ')'", R"(url(a b.png) url(a"b) url(a(b) url(c.png))", "Requisite 9 T [c.png] c.png\n"},
        {"a string cut by a line break", "a { content: \"abc\n; background: url(b.png) }", "Requisite 9 T [b.png] b.png\n"},
        {"empty", R"(url() url(""))", "Requisite 9 T [] \nRequisite 9 T [] \n"},
        {"data: URLs are no links", R"(url(data:image/png;base64,AAAA) url( DATA:x ) url("data:y") url(z.png))",
         "Requisite 9 T [z.png] z.png\n"},
        {"an unterminated comment ends the scan", "url(a.png) /* url(b.png)", "Requisite 9 T [a.png] a.png\n"},
        {"an unterminated string ends the scan", "url(a.png) \"url(b.png)", "Requisite 9 T [a.png] a.png\n"},
        {"an unterminated url() ends the scan", "url(a.png) url(b.png", "Requisite 9 T [a.png] a.png\n"},
        {"an unterminated quoted url() ends the scan", "url(a.png) url('b.png", "Requisite 9 T [a.png] a.png\n"},
        {"a backslash at the end", "url(a.png) \\", "Requisite 9 T [a.png] a.png\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescribeLinks(c.sheet, ScanCss(c.sheet)), c.links) << c.what << ": " << c.sheet;
}

// The scanner against the token-by-token reference on sheets built at random.
TEST(ScanCss, FindsWhatTheTokenByTokenReferenceFinds)
{
    const char* pieces[] = {
        "url(",  "URL(",  "url( ", ")",      "\"",      "'",    "a.png", " ",   "\n",  "\\",  "\\31 ", "\\)",
        "/*",    "*/",    "@import", "@IMPORT ", "@media", "{",  "}",     ";",   ":",   "#",   "-",     "1",
        "e",     "x",     "u",     "rl(",    "data:",   "(",    ",",     "\xC3\xA9", "\\\n", "\r\n", "\x01", "\t",
        "\\75 ", "+",     ".",     "@",      "\\\r\n",  "%",     "*",    "/**/", "'i.css'",
    };
    std::mt19937 random(77);
    for (int round = 0; round < 20000; ++round) {
        std::string sheet;
        for (int n = 1 + static_cast<int>(random() % 30); n > 0; --n)
            sheet += pieces[random() % std::size(pieces)];
        ASSERT_EQ(DescribeExactly(ScanCss(sheet)), DescribeExactly(ReferenceScanCss(sheet)))
            << "round " << round << ": " << sheet;
    }
}

}  // namespace
