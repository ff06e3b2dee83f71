#include "Address.h"

#include <gtest/gtest.h>

namespace {

TEST(Address, ParsesAndNormalises)
{
    struct Case {
        const char* text;
        const char* expected;  // "" when nothing
    } cases[] = {
        {"http://Example.COM:80/A/./b/../c/", "http://example.com/A/c/"},
        {"HTTPS://user:secret@Host:443/x", "https://host/x"},
        {"https://host:8443/x?q=1#frag", "https://host:8443/x?q=1"},
        {"http://host", "http://host/"},
        {"http://host?x", "http://host/?x"},
        {"http://h//a///b//", "http://h/a/b/"},
        {"http://h/a/%2E%2e/b/%2e/c", "http://h/b/c"},
        {"http://h/../../../x", "http://h/x"},
        {"  http://h/my page.htm?a b\t", "http://h/my%20page.htm?a%20b"},
        {"http://h/\xc3\xa9t\xc3\xa9.htm", "http://h/%C3%A9t%C3%A9.htm"},
        {"http:\\\\h\\a\\b.htm?c\\d", "http://h/a/b.htm?c\\d"},
        {"http://[::1]:8080/x", "http://[::1]:8080/x"},
        // A "%" that begins no escape is sent as "%25"; escapes stay as they are.
        {"http://h/%zz", "http://h/%25zz"},
        {"http://h/boost/operator%.html", "http://h/boost/operator%25.html"},
        {"http://h/a%2/%%41%4/%", "http://h/a%252/%25%41%254/%25"},
        {"http://h/x?r=50%&s=%2F&t=%", "http://h/x?r=50%25&s=%2F&t=%25"},
        {"http://a%41B/x", "http://aab/x"},
        // Not addresses to fetch.
        {"ftp://h/x", ""},
        {"http://h:99999/", ""},
        {"http://[::1/", ""},
        {"http://../x", ""},
        {"http://./x", ""},
        // A host that holds, once decoded, what no host name can.
        {"http://a%7fb/x.gif", ""},
        {"http://a%40b/x", ""},
        {"http://a%20b/x", ""},
        {"http://a%2fb/x", ""},
        {"http:x.htm", ""},
        {"mailto:me@x.org", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::optional<CAddress> address = CAddress::Parse(c.text);
        EXPECT_EQ(address ? address->Text() : "", c.expected) << c.text;
    }
}

TEST(Address, ResolvesLinksAsBrowsersDo)
{
    const CAddress base = *CAddress::Parse("http://h:81/a/b/page.htm?old");
    struct Case {
        const char* value;
        const char* expected;
        const char* fragment;
    } cases[] = {
        {"x.htm", "http://h:81/a/b/x.htm", ""},
        {"../x.htm#top", "http://h:81/a/x.htm", "top"},
        {"../../../../x.htm", "http://h:81/x.htm", ""},
        {"library/../reference/../library/x.html", "http://h:81/a/b/library/x.html", ""},
        {"/root/./y.htm", "http://h:81/root/y.htm", ""},
        {"//other/z.gif#f", "http://other/z.gif", "f"},
        {"https://other:443/z.gif", "https://other/z.gif", ""},
        {"HTTP://H:81/a/", "http://h:81/a/", ""},
        {"http:sibling.htm", "http://h:81/a/b/sibling.htm", ""},
        {"?q=2", "http://h:81/a/b/page.htm?q=2", ""},
        {"#sec", "http://h:81/a/b/page.htm?old", "sec"},
        {"", "http://h:81/a/b/page.htm?old", ""},
        {"guide/", "http://h:81/a/b/guide/", ""},
        {"a\\b.htm", "http://h:81/a/b/a/b.htm", ""},
        {"a\tb.gif", "http://h:81/a/b/ab.gif", ""},
        {"sp ace.htm", "http://h:81/a/b/sp%20ace.htm", ""},
        {"mailto:me@x.org", "", ""},
        {"javascript:go()", "", ""},
        {"data:image/gif;base64,R0lG", "", ""},
    };
    for (const Case& c : cases) {
        std::string fragment = "unset";
        std::optional<CAddress> address = base.Resolve(c.value, &fragment);
        EXPECT_EQ(address ? address->Text() : "", c.expected) << c.value;
        if (address) {
            EXPECT_EQ(fragment, c.fragment) << c.value;
        }
    }
}

TEST(Address, GivesItsParts)
{
    const CAddress a = *CAddress::Parse("https://h:8443/d/sub/page.htm?x=1");
    EXPECT_EQ(a.Scheme(), "https");
    EXPECT_EQ(a.Authority(), "h:8443");
    EXPECT_EQ(a.Host(), "h");
    EXPECT_EQ(CAddress::Parse("http://[::1]:81/")->Host(), "[::1]");
    EXPECT_EQ(CAddress::Parse("http://[::1]/")->Host(), "[::1]");
    EXPECT_EQ(a.Path(), "/d/sub/page.htm");
    EXPECT_EQ(a.Folder(), "/d/sub/");
    EXPECT_EQ(a.Name(), "page.htm");
    EXPECT_TRUE(a.HasQuery());
    EXPECT_EQ(a.Query(), "x=1");
    const CAddress folder = *CAddress::Parse("http://h/d/");
    EXPECT_EQ(folder.Name(), "");
    EXPECT_FALSE(folder.HasQuery());
}

TEST(Address, LinkSchemes)
{
    EXPECT_EQ(LinkScheme("MailTo:me@x"), "mailto");
    EXPECT_EQ(LinkScheme(" javascript:void(0)"), "javascript");
    EXPECT_EQ(LinkScheme("page.htm"), "");
    EXPECT_EQ(LinkScheme("a/b:c"), "");
    EXPECT_EQ(LinkScheme("1x:y"), "");
}

// Hostile paths stay linear: a long run of "/.." and of "/" resolve at once.
TEST(Address, LongHostilePathsResolve)
{
    std::string ups;
    for (int i = 0; i < 200000; ++i)
        ups += "/..";
    EXPECT_EQ(CAddress::Parse("http://h/a" + ups + "/x")->Text(), "http://h/x");
    EXPECT_EQ(CAddress::Parse("http://h/" + std::string(1 << 20, '/') + "?q")->Text(), "http://h/?q");
}

}  // namespace
