#include <gtest/gtest.h>

#include "LinkRewriter.h"
#include "PageScanner.h"

namespace {

TEST(RewriteLink, Table)
{
    struct Case {
        const char* tag;
        const char* rewritten;
    } cases[] = {
        // A value ended by ">" leaves a blank before ">".
        {R"(<a href="p.htm">)", R"(<a href="L" OLDREF="A" >)"},
        {R"(<a href=p.htm>)", R"(<a href="L" OLDREF="A" >)"},
        // A following attribute survives after OLDREF.
        {R"(<img src="a.gif" width=3>)", R"(<img src="L" OLDREF="A" width=3 >)"},
        // A quoted value with a blank ends at the blank.
        {R"(<a href="my page.htm">)", R"(<a href="L" OLDREF="A" page.htm" >)"},
        {R"(<FORM method=post ACTION="x.cgi" name=f>)", R"(<FORM method=post ACTION="L" OLDREF="A" name=f >)"},
        {"<a href=\"p.htm\"\ntitle=x>", "<a href=\"L\" OLDREF=\"A\" >"},
        // The blank right after "=" does not end the value.
        {R"(<a href= p.htm x>)", R"(<a href="L" OLDREF="A" x >)"},
    };
    for (const Case& c : cases) {
        std::optional<std::string> out = RewriteLink(c.tag, AttributeKind(c.tag).nPos, "L", "A");
        ASSERT_TRUE(out) << c.tag;
        EXPECT_EQ(*out, c.rewritten) << c.tag;
    }
}

TEST(RewriteLink, NoValueLeavesTheTag)
{
    EXPECT_FALSE(RewriteLink("<a href=>", 2, "L", "A"));
}

}  // namespace
