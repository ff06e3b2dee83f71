/*
 * Checks PassesTokenFilter over a table of token lists, file names and contents, and
 * FindProgrammedForm over a list of addresses, both from CrawlFilters.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "CrawlFilters.h"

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
    // Only a page's name is filtered, so a.gif passes even though its content holds no token.
    for (const Case& c : cases)
        EXPECT_EQ(PassesTokenFilter(c.tokens, c.name, c.content), c.passes) << c.tokens << " / " << c.content;
}

TEST(FindProgrammedForm, FirstLineThatHoldsTheAddress)
{
    const std::string list = "http://h/a.cgi?x=1\r\nhttp://h/f.cgi?name=A\r\n\r\nhttp://h/f.cgi?name=B\r\n";
    EXPECT_EQ(FindProgrammedForm(list, "http://h/f.cgi"), "http://h/f.cgi?name=A");
    EXPECT_EQ(FindProgrammedForm(list, "http://h/f.cgi"), "http://h/f.cgi?name=A");
    // Addresses are compared as written, so host H does not match the lines for h.
    EXPECT_EQ(FindProgrammedForm(list, "http://H/f.cgi"), std::nullopt);
    EXPECT_EQ(FindProgrammedForm("", "http://h/f.cgi"), std::nullopt);
}

}  // namespace
