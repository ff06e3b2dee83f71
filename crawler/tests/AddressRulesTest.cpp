/*
 * Table-driven tests of the address rules: how an address splits into host, folder, file and
 * query; how the site folder URL and a page's folder are derived; how many "../" lead back to the
 * site root; which names count as pages; what lies inside a site; and how a link in a tag resolves
 * to a full address and a local file name. Each table row pairs an input with the exact text
 * expected, and a failure prints the input.
 */
#include <gtest/gtest.h>

#include "AddressRules.h"
#include "PageScanner.h"

namespace {

CSiteValues Site(std::string folderUrl)
{
    CSiteValues site;
    site.g_strSiteHost = "h";
    site.g_strSiteFolder = folderUrl.substr(folderUrl.find("//") + 2);
    site.g_strSiteFolderUrl = std::move(folderUrl);
    return site;
}

TEST(SplitAddress, Table)
{
    struct Case {
        const char* address;
        const char* prefix;
        const char* host;
        const char* folder;
        const char* file;
        const char* query;
    } cases[] = {
        {"http://h/d/x.htm", "", "h", "d", "x.htm", ""},
        {"http://h/d/", "", "h", "d", "Index.htm", ""},
        {"http://h", "", "h", "", "", ""},  // host alone: the file name is not defaulted
        {"http://h/d/x.cgi?a=1/", "", "h", "d", "x.cgi", "?a=1"},
        {"http://h/p.htm#top?x", "", "h", "", "p.htm", "#top?x"},
        {"http://h/directory/a/x.gif", "dir", "h", "ectory/a", "x.gif", ""},
        {"http://h/d/sub/x.htm", "d", "h", "/sub", "x.htm", ""},
        {"http://h/d/x.htm", "d", "h", "", "x.htm", ""},
        {"http://h/a.b/c", "", "h", "a.b/c", "Index.htm", ""},
        {"sub/page.htm", "", "", "sub", "page.htm", ""},
        {"readme", "", "", "readme", "Index.htm", ""},
        {"", "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        // Every output starts as "?", so a row shows whether SplitAddress writes each one,
        // including the empty outputs for "" and a host alone.
        std::string host = "?", folder = "?", file = "?", query = "?";
        SplitAddress(c.address, c.prefix, host, folder, file, query);
        EXPECT_EQ(host, c.host) << c.address;
        EXPECT_EQ(folder, c.folder) << c.address;
        EXPECT_EQ(file, c.file) << c.address;
        EXPECT_EQ(query, c.query) << c.address;
    }
}

TEST(SiteFolderUrl, Table)
{
    // The scheme is lowercased, and it defaults to http when missing. The file name and any
    // trailing slash are dropped.
    std::pair<const char*, const char*> cases[] = {
        {"http://h/d/x.htm", "http://h/d"}, {"http://h/", "http://h"},     {"http://h", "http://h"},
        {"h/d/x", "http://h/d"},            {"https://h/d/", "https://h/d"}, {"HTTPS://h/x", "https://h"},
        {"HTTP://h/d/", "http://h/d"},
    };
    for (auto [address, url] : cases)
        EXPECT_EQ(SiteFolderUrl(address), url) << address;
}

TEST(PageFolder, DropsSchemeAndFileName)
{
    EXPECT_EQ(PageFolder("http://h/d/x.htm"), "h/d");
    EXPECT_EQ(PageFolder("https://h/d/"), "h/d");
    EXPECT_EQ(PageFolder("http://h"), "h");
    // The folder ends at the last '/', even inside a query, so "x.cgi?a=1/2" leaves
    // "h/d/x.cgi?a=1".
    EXPECT_EQ(PageFolder("http://h/d/x.cgi?a=1/2"), "h/d/x.cgi?a=1");
}

TEST(PathToSiteRoot, Table)
{
    struct Case {
        const char* pageFolder;
        const char* up;
    } cases[] = {
        {"h/d", ""},          {"h/d/a/b", "../../"}, {"h/d/a/..", ""},
        {"x/y", ""},          {"h/d/a/b/c/..", "../../"}, {"h/dd/a", "../"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathToSiteRoot(c.pageFolder, "h/d"), c.up) << c.pageFolder;
}

TEST(IsPageName, Table)
{
    // The extension is matched case-insensitively against a fixed set; a longer name like "shtml"
    // or "jhtml" does not match.
    std::pair<const char*, bool> cases[] = {
        {"page.HTML", true}, {"page.shtml", false}, {"x.aspx", true}, {"a.htm", true},  {"x.jht", true},
        {"x.jhtml", false},  {"x.txt", false},      {"dir/", false},  {"noext", false}, {"x.h", false},
    };
    for (auto [name, page] : cases)
        EXPECT_EQ(IsPageName(name), page) << name;
}

TEST(IsInSite, Table)
{
    struct Case {
        const char* folderUrl;
        const char* siteUrl;
        bool inside;
    } cases[] = {
        {"http://h/d/sub", "http://h/d", true},
        {"http://h/dd", "http://h/d", true},  // a sibling that extends the name
        {"http://h/other", "http://h/d", false},
        {"http://h/d/../x", "http://h/d", false},
        {"http://h/d/a/..", "http://h/d", true},
        {"http://h/d/a/../../d/b", "http://h/d", false},  // only the text before the last "/.." counts
        {"https://h/d/a", "http://h/d", true},
        {"http://h/d/a", "https://h/d", true},
        {"http://o/d", "http://h/d", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsInSite(c.folderUrl, c.siteUrl), c.inside) << c.folderUrl << " in " << c.siteUrl;
}

TEST(ResolveLink, Table)
{
    struct Case {
        const char* siteUrl;
        const char* pageFolder;
        const char* tag;
        const char* address;
        const char* local;
    } cases[] = {
        {"http://h/d", "h/d", R"(<a href="sub/page.htm">)", "http://h/d/sub/page.htm", "sub/page.htm"},
        {"http://h/d", "h/d", R"(<a href="sub/">)", "http://h/d/sub/", "sub/"},
        {"http://h/d", "h/d", R"(<a href="/other/x.htm">)", "http://h/other/x.htm", "_Erreur.htm"},
        {"http://h/d", "h/d/sub", R"(<a href="/other/x.htm">)", "http://h/other/x.htm", "../_Erreur.htm"},
        {"http://h/d", "h/d/a/b", R"(<a href="http://o/x.htm">)", "http://o/x.htm", "../../_Erreur.htm"},
        {"http://h/d", "h/d", R"(<a href="http://h/d/sub/">)", "http://h/d/sub/", "sub/Index.htm"},
        {"http://h/d", "h/d", R"(<a href="http://h/d/sub">)", "http://h/d/sub", "sub/Index.htm"},
        {"http://h/d", "h/d/sub", R"(<a href="/d/a.htm">)", "http://h/d/a.htm", "../a.htm"},
        {"http://h/d", "h/d/sub", R"(<a href="http://h/d/a.htm">)", "http://h/d/a.htm", "../a.htm"},
        {"http://h/d", "h/d", R"(<a href="/d/a.htm">)", "http://h/d/a.htm", "a.htm"},
        {"http://h/d", "h/dd", R"(<a href="/d/a.htm">)", "http://h/d/a.htm", "/a.htm"},
        {"http://h/d", "h/d", R"(<a href="my page.htm">)", "http://h/d/mypage.htm", "mypage.htm"},
        {"http://h/d", "h/d", R"(<a href=x.htm title="t">)", "http://h/d/t", "t"},
        {"http://h/d", "h/d", R"(<img src=pic.gif width=3>)", "http://h/d/pic.gif", "pic.gif"},
        {"http://h/d", "h/d", R"(<a href=x.htm>)", "http://h/d/x.htm", "x.htm"},
        {"http://h/d", "h/d", R"(<a href='q.htm'>)", "http://h/d/q.htm", "q.htm"},
        {"http://h/d", "h/", R"(<a href=q.htm>)", "http://h/q.htm", "q.htm"},
        {"http://h/d", "h/d", R"(<a href="mailto:me@x.org">)", "http://h/d/mailto:me@x.org", "mailto:me@x.org"},
        {"http://h/d", "h/d", R"(<a href="a//b.htm">)", "a//b.htm", "_Erreur.htm"},
        {"http://h/d", "h/d", R"(<a href="x//y.htm">)", "x//y.htm", "_Erreur.htm"},
        {"http://h/d", "h/d", R"(<a href="http://h/d">)", "http://h/d", "/Index.htm"},
        {"https://h/d", "h/d", R"(<a href="/d/x.htm">)", "https://h/d/x.htm", "x.htm"},
        {"https://h/d", "h/d", R"(<a href="s/y.htm">)", "https://h/d/s/y.htm", "s/y.htm"},
        {"https://h/d", "h/d", R"(<a href="http://h/d/y.htm">)", "http://h/d/y.htm", "y.htm"},
    };
    for (const Case& c : cases) {
        CSiteValues site = Site(c.siteUrl);
        std::string address = "?", local = "?";
        // The position that AttributeKind finds in the tag is passed along; both outputs start as
        // "?", so every case must set them.
        ResolveLink(site, c.pageFolder, c.tag, AttributeKind(c.tag).nPos, address, local);
        EXPECT_EQ(address, c.address) << c.tag << " on " << c.pageFolder;
        EXPECT_EQ(local, c.local) << c.tag << " on " << c.pageFolder;
    }
}

TEST(TextRules, LastComponentCleanValueCollapseRepeats)
{
    EXPECT_EQ(LastComponent("a/b/c.htm"), "c.htm");
    EXPECT_EQ(LastComponent("x"), "x");
    EXPECT_EQ(LastComponent("a/"), "");

    // The characters listed, and whitespace, are removed everywhere in the text, not only at the
    // ends.
    EXPECT_EQ(CleanValue("\"a b\"", "\""), "ab");
    EXPECT_EQ(CleanValue(" \tx\n", ">"), "x");
    for (const char* value : {"'\t\"x\ty' >", "\"\n'a'\n\"", " > \t'>'\r", "a\" b'c>d"})
        EXPECT_EQ(CleanValue(CleanValue(CleanValue(value, "\""), "'"), ">"), CleanValue(value, "\"'>")) << value;

    std::pair<const char*, const char*> collapse[] = {{"a//b///c", "a/b/c"}, {"//", "/"}, {"", ""}, {"a/b", "a/b"}};
    for (auto [text, collapsed] : collapse) {
        std::string s = text;
        CollapseRepeats(s, '/');
        EXPECT_EQ(s, collapsed) << text;
    }

    std::string s = "d/";
    StripTrailing(s, '/');
    // A second strip of "d" finds no trailing slash and leaves the text as it is.
    StripTrailing(s, '/');
    EXPECT_EQ(s, "d");
}

}  // namespace
