/*
 * Checks CRobots against robots.txt texts: grouping rules by User-agent, choosing the group for
 * the agent name passed to Parse, deciding each path by the longest matching rule with '*' and '$'
 * patterns, the crawl delay, and the fixed AllowAll and DisallowAll objects. Each test parses a
 * text once and then asks Allows about paths, so the cases read as a table of expected answers.
 */
#include "Robots.h"

#include <gtest/gtest.h>

namespace {

TEST(Robots, GroupsRulesAndWildcards)
{
    const char* text =
        "# a comment\n"
        "User-agent: Googlebot\n"
        "Disallow: /\n"
        "\n"
        "User-agent: *\n"
        "Disallow: /private/\n"
        "Allow: /private/open\n"
        "Disallow: /*.pdf$\n"
        "Disallow: /tmp*/x\n"
        "Crawl-delay: 2.5\n";
    // The agent is HTTPConnect, so the Googlebot group's Disallow: / must not apply; only the star
    // group does, which is why "/" stays allowed.
    const CRobots robots = CRobots::Parse(text, "HTTPConnect");
    struct Case {
        const char* path;
        bool allowed;
    } cases[] = {
        {"/", true},
        {"/private/", false},
        {"/private/open/page.htm", true},  // the longer Allow wins
        {"/doc.pdf", false},
        {"/doc.pdf?x=1", true},  // "$" anchors the end
        {"/tmp1/2/x", false},
        {"/tmpx", true},
        {"/robots.txt", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(robots.Allows(c.path), c.allowed) << c.path;
    // Crawl-delay is given in seconds with a fraction: 2.5 becomes 2500 ms.
    EXPECT_EQ(robots.CrawlDelayMs(), 2500);
}

// Agent names match without regard to case, so "httpconnect" selects its group over the star
// group, whose Disallow: / then no longer applies.
TEST(Robots, TheAgentsOwnGroupWinsOverTheStarGroup)
{
    const char* text =
        "User-agent: *\r\nDisallow: /\r\n"
        "User-agent: other\r\nUser-agent: httpconnect\r\nDisallow: /no\r\nAllow: /no/yes\r\n"
        "User-agent: HTTPConnect\r\nDisallow: /also-no\r\n";
    const CRobots robots = CRobots::Parse(text, "HTTPConnect");
    EXPECT_TRUE(robots.Allows("/page.htm"));
    EXPECT_FALSE(robots.Allows("/no/x"));
    EXPECT_TRUE(robots.Allows("/no/yes"));
    EXPECT_FALSE(robots.Allows("/also-no"));  // groups of one agent are merged
}

TEST(Robots, EqualLengthsAndEmptyRules)
{
    const CRobots robots = CRobots::Parse("User-agent: *\nDisallow: /a\nAllow: /a\nDisallow:\n", "HTTPConnect");
    EXPECT_TRUE(robots.Allows("/a/b"));  // an Allow as long as the Disallow wins
    EXPECT_TRUE(CRobots::Parse("User-agent: *\nDisallow:\n", "HTTPConnect").Allows("/x"));
    EXPECT_TRUE(CRobots::Parse("", "HTTPConnect").Allows("/x"));
    EXPECT_TRUE(CRobots::AllowAll().Allows("/x"));
    EXPECT_FALSE(CRobots::DisallowAll().Allows("/x"));
    // /robots.txt stays allowed even under DisallowAll.
    EXPECT_TRUE(CRobots::DisallowAll().Allows("/robots.txt"));
}

// Many stars against a long path: the walk stays bounded.
TEST(Robots, HostilePatternsEnd)
{
    // 2000 stars followed by "x$" against a 20000-byte path would make a backtracking match try a
    // huge number of splits; both answers must still come back.
    const std::string pattern = "Disallow: /" + std::string(2000, '*') + "x$\n";
    const CRobots robots = CRobots::Parse("User-agent: *\n" + pattern, "HTTPConnect");
    EXPECT_TRUE(robots.Allows("/" + std::string(20000, 'a')));
    EXPECT_FALSE(robots.Allows("/" + std::string(20000, 'a') + "x"));
}

}  // namespace
