#include "FileTypes.h"

#include <gtest/gtest.h>

namespace {

TEST(FileTypes, NamesOfPages)
{
    std::pair<const char*, bool> pages[] = {
        {"page.HTML", true}, {"x.aspx", true}, {"a.jht", true}, {"page.shtml", false},
        {"a.txt", false},    {"dir/", false},  {"noext", false}, {".htm", true},
    };
    for (auto [name, page] : pages)
        EXPECT_EQ(IsPageName(name), page) << name;
    EXPECT_TRUE(OpensAsPage("a/b.HTM"));
    EXPECT_FALSE(OpensAsPage("b.asp"));
    EXPECT_EQ(Extension("a.b/c"), "");
    EXPECT_EQ(Extension("x.tar.gz"), "gz");
    EXPECT_TRUE(IsServerPageName("list.PHP"));
    EXPECT_FALSE(IsServerPageName("list.htm"));
}

TEST(FileTypes, TypesByNameAndByContent)
{
    const CFileTypes types({{"html", "text/html", true},
                            {"htm", "text/html", true},
                            {"ico", "image/x-icon", true},
                            {"png", "image/png", true},
                            {"zip", "application/zip", false},
                            {"gif", "image/gif", true},
                            {"", "", true},
                            {"jpg", "image/jpeg", true}},
                           100);
    EXPECT_EQ(types.CaptureTypes(), (std::vector<std::string>{"html", "htm", "ico", "png", "gif", "", "jpg"}));
    std::pair<const char*, int> byName[] = {
        {"x.html", 0},
        {"x.htm", 1},
        {"favicon.png", 3},  // its own extension first, not "ico" inside the name
        {"a.zip", -1},       // known, not captured
        {"htmlist.txt", -1},  // a type at the very start does not count
        {"a.gif.txt", 4},     // otherwise the first type inside the name
        {"photo.jpg", -1},    // the list ends at its empty entry
        {"photo.JPG", -1},
    };
    for (auto [name, type] : byName)
        EXPECT_EQ(types.TypeOfName(name), type) << name;
    EXPECT_TRUE(types.KnowsExtension("a.ZIP"));
    EXPECT_FALSE(types.KnowsExtension("a.php"));
    EXPECT_EQ(types.TypeOfContent("image/PNG; charset=binary"), 3);
    EXPECT_EQ(types.TypeOfContent("application/zip"), -1);
    EXPECT_EQ(types.ExtensionOfContent("application/zip"), "zip");
    EXPECT_EQ(types.ExtensionOfContent("text/html"), "html");
    EXPECT_EQ(types.ExtensionOfContent(""), "");
    EXPECT_EQ(types.ContentOfName("a/b.PNG"), "image/png");
    EXPECT_EQ(types.ContentOfName("a.zip"), "application/zip");  // captured or not
    EXPECT_EQ(types.ContentOfName("a.png.php"), "");
    // Bytes of a type the server does not know: taken as such, named as they were.
    const CFileTypes bytes({{"ttf", "font/ttf", true}, {"bin", "application/octet-stream", true}}, 100);
    EXPECT_EQ(bytes.TypeOfContent("application/octet-stream"), 1);
    EXPECT_EQ(bytes.ExtensionOfContent("application/octet-stream"), "");

    const CFileTypes few({{"a", "", true}, {"b", "", true}, {"c", "", true}}, 2);
    EXPECT_EQ(few.CaptureTypes(), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
