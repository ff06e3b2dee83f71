/*
 * Tests how the crawl names local copies and links between them. LocalPathOf turns an address into
 * a path under the host folder: it adds .htm or .css by the kind of name, and it shortens long
 * names in a repeatable way within a length limit. LinkText makes relative, percent-escaped links
 * between two local paths, and GeneratedPath builds names for files without one. ErrorPageLink and
 * OriginalLink write links to what the copy lacks.
 */
#include "LocalNames.h"

#include <gtest/gtest.h>

namespace {

TEST(LocalNames, PathsFollowTheAddress)
{
    // Expected local path for one address and kind of name, with a length limit of 4000
    // throughout.
    struct Case {
        const char* address;
        NameKind kind;
        const char* local;
    } cases[] = {
        {"http://h:81/d/", NameKind::Page, "h:81/d/Index.htm"},
        {"http://h/d/page.htm", NameKind::Page, "h/d/page.htm"},
        {"http://h/d/list.php", NameKind::Page, "h/d/list.php.htm"},
        {"http://h/d/about", NameKind::Page, "h/d/about.htm"},
        {"http://h/d/x.asp", NameKind::Page, "h/d/x.asp.htm"},
        {"http://h/d/about", NameKind::File, "h/d/about"},
        {"http://h/d/pic.gif", NameKind::File, "h/d/pic.gif"},
        {"https://h/a%20b.htm", NameKind::Page, "h/a%20b.htm"},
        {"http://h/", NameKind::File, "h/Index.htm"},
        {"http://h/d/theme", NameKind::StyleSheet, "h/d/theme.css"},
        {"http://h/d/A.CSS", NameKind::StyleSheet, "h/d/A.CSS"},
        {"http://h/d/", NameKind::StyleSheet, "h/d/Index.htm.css"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalPathOf(*CAddress::Parse(c.address), c.kind, 4000), c.local) << c.address;
}

// A 300-character name is cut to its first 200 characters, a '~' and a tail, and keeps its
// ".woff2". Two calls give the same result, and a name one character longer gives a different one.
// In the deep case, 40 folders of 200 characters each are far over the 1000 limit, so the path is
// moved under "h/_long/" and keeps its ".htm".
TEST(LocalNames, LongNamesAreShortenedTheSameWayEachTime)
{
    const std::string longName(300, 'n');
    const CAddress address = *CAddress::Parse("http://h/d/" + longName + ".woff2");
    const std::string local = LocalPathOf(address, NameKind::File, 4000);
    EXPECT_EQ(local, LocalPathOf(address, NameKind::File, 4000));
    const std::string name = local.substr(local.rfind('/') + 1);
    EXPECT_LE(name.size(), 255u);
    EXPECT_TRUE(name.starts_with(std::string(200, 'n') + "~"));
    EXPECT_TRUE(name.ends_with(".woff2"));
    EXPECT_NE(local, LocalPathOf(*CAddress::Parse("http://h/d/" + longName + "x.woff2"), NameKind::File, 4000));

    std::string deep = "http://h";
    for (int i = 0; i < 40; ++i)
        deep += "/" + std::string(200, 'a' + i % 26);
    const std::string cut = LocalPathOf(*CAddress::Parse(deep + "/p.htm"), NameKind::Page, 1000);
    EXPECT_LE(cut.size(), 1000u);
    EXPECT_TRUE(cut.starts_with("h/_long/"));
    EXPECT_TRUE(cut.ends_with(".htm"));
}

// The link climbs with "../" only past whole folder names, so "h/dx" and "h/d" share only "h". In
// a link, '%' becomes "%25", and space, '(', ')', ',', '\'' and ':' are escaped too. So "a%20b" is
// written "a%2520b", and the port folder "o:81" becomes "o%3A81". The fragment is escaped in the
// same way.
TEST(LocalNames, LinksBetweenLocalPaths)
{
    struct Case {
        const char* from;
        const char* to;
        const char* fragment;
        const char* link;
    } cases[] = {
        {"h/d/a.htm", "h/d/b.htm", "", "b.htm"},
        {"h/d/a.htm", "h/d/a.htm", "top", "a.htm#top"},
        {"h/d/sub/a.htm", "h/d/b.htm", "", "../b.htm"},
        {"h/d/a.htm", "h/d/sub/deeper/b.htm", "", "sub/deeper/b.htm"},
        {"h/d/a.htm", "o:81/far/f.gif", "", "../../o%3A81/far/f.gif"},
        {"h/dx/a.htm", "h/d/b.htm", "", "../d/b.htm"},  // whole components only
        {"h/a.htm", "h/a%20b (1),'x'.htm", "", "a%2520b%20%281%29%2C%27x%27.htm"},
        {"h/a.htm", "h/c.htm", "x y\"", "c.htm#x%20y%22"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinkText(c.from, c.to, c.fragment), c.link) << c.from << " -> " << c.to;
    EXPECT_EQ(GeneratedPath("h/d/", "_cgi", 12, "css"), "h/d/_cgi12.css");
    EXPECT_EQ(GeneratedPath("o/", "_pic", 3, ""), "o/_pic3");
}

// Links to what the copy does not hold stay links in an attribute, a srcset, a refresh
// and a style sheet's url(), and say the address back whole.
TEST(LocalNames, LinksToWhatTheCopyLacks)
{
    // The error page's fragment is the code, a colon and the address. '&', '%' and '#' in the
    // address are escaped ("&" becomes "%26", "%41" becomes "%2541", "#f" becomes "%23f"), so the
    // whole address stays inside the fragment.
    EXPECT_EQ(ErrorPageLink("h/d/sub/a.htm", "h/d/_Erreur.htm", "404", "http://h/d/x.htm?a=1&b=%41#f"),
              "../_Erreur.htm#404:http://h/d/x.htm?a=1%26b=%2541%23f");
    EXPECT_EQ(ErrorPageLink("h/d/a.htm", "h/d/_Erreur.htm", "outside", "https://o/(1),'x' y\\z"),
              "_Erreur.htm#outside:https://o/%281%29%2C%27x%27%20y%5Cz");
    struct Case {
        const char* address;
        const char* link;
    } cases[] = {
        {"http://h/d/x.htm?a=1&b=2#f", "http://h/d/x.htm?a=1&b=2#f"},
        {"http://h/(1),'x'.htm", "http://h/%281%29%2C%27x%27.htm"},
        // An "&" that a page would read as a character reference.
        {"http://h/?a&amp;b&#38;c&lt=1&x;", "http://h/?a%26amp;b%26#38;c&lt=1%26x;"},
        {"http://h/%41%zz", "http://h/%41%zz"},
    };
    // OriginalLink escapes '&' only where a page would read a reference. "&amp;", "&#38;" and
    // "&x;" get "%26", while "&lt" followed by "=" and a plain "&b=" stay as they are. A bad
    // escape like "%zz" is kept.
    for (const Case& c : cases)
        EXPECT_EQ(OriginalLink(c.address), c.link) << c.address;
}

}  // namespace
