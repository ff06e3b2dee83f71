#include "Shortcut.h"

#include <gtest/gtest.h>

namespace {

// An empty optional, for cases where the helper finds nothing.
const std::optional<std::string> kNone;

TEST(ShortcutTest, AddressIsAfterTheFirstUrlKeyUpToCrLf)
{
    struct Case {
        const char* text;
        std::optional<std::string> address;
    } cases[] = {
        {"[InternetShortcut]\r\nURL=http://news.example/\r\nModified=1", "http://news.example/"},
        {"url=http://Mixed.Case/Path", "http://Mixed.Case/Path"},  // any letter case, to the end
        {"[X]\r\nBASEURL=http://base/\r\nURL=http://real/", "http://base/"},
        {"[InternetShortcut]\nURL=http://lf/\nModified=1\n", "http://lf/\nModified=1\n"},  // bare LF
        {"URL=\r\n", ""},
        {"URL=a\rb\r\n", "a\rb"},
        {"[InternetShortcut]\r\nIconFile=x.ico\r\n", kNone},
        {"", kNone},
    };
    // A lone CR does not end the address; only the pair CR LF does, so "URL=a\rb\r\n" gives
    // "a\rb".
    for (const Case& c : cases)
        EXPECT_EQ(ShortcutAddress(c.text), c.address) << c.text;
}

TEST(ShortcutTest, BookmarkNameIsTheEntryNameUpToItsFirstUrl)
{
    struct Case {
        const char* entry;
        std::optional<std::string> name;
    } cases[] = {
        {"News.url", "News"}, {"Old.URL", "Old"},   {"a.url.bak", "a"}, {"x.Url.url", "x"},
        {".url", ""},         {"Notes.txt", kNone}, {"url", kNone},
    };
    // ".url" gives an empty name because the key is at 0, while "url" without the dot is not a
    // bookmark.
    for (const Case& c : cases)
        EXPECT_EQ(BookmarkNameOf(c.entry), c.name) << c.entry;
}

TEST(ShortcutTest, ShortcutTextPutsHttpInFrontUnlessItIsThereAnywhere)
{
    struct Case {
        const char* address;
        const char* url;
    } cases[] = {
        {"http://a.example/", "http://a.example/"},         {"a.example/x", "http://a.example/x"},
        {"HTTP://A.EXAMPLE/", "http://HTTP://A.EXAMPLE/"},  {"https://a.example/", "http://https://a.example/"},
        {"ftp://a/?to=http://b/", "ftp://a/?to=http://b/"}, {"", "http://"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortcutText(c.address),
                  "[InternetShortcut]\r\nURL=" + std::string(c.url) + "\r\nModified=A0CE749E298ABE01F2");
}

TEST(ShortcutTest, ItemsSplitAtTheFirstSeparatorAfterAName)
{
    const std::string item = BookmarkItem("News", "http://n/");
    EXPECT_EQ(item, "News" + std::string(73, ' ') + "|http://n/");
    ASSERT_TRUE(SplitBookmarkItem(item));
    EXPECT_EQ(SplitBookmarkItem(item)->name, "News");
    EXPECT_EQ(SplitBookmarkItem(item)->address, "http://n/");
    // The address may itself hold the separator, since the item is cut at the first one.
    EXPECT_EQ(SplitBookmarkItem(BookmarkItem("a", "b" + kBookmarkSeparator + "c"))->address,
              "b" + kBookmarkSeparator + "c");

    EXPECT_FALSE(SplitBookmarkItem("NoAddress"));
    // An empty name puts the separator at 0, which counts as no split.
    EXPECT_FALSE(SplitBookmarkItem(BookmarkItem("", "http://n/")));
    EXPECT_EQ(SavedBookmarkParts("NoAddress").name, "NoAddress");
    EXPECT_EQ(SavedBookmarkParts("NoAddress").address, "");
    EXPECT_EQ(SavedBookmarkParts(item).name, "News");
}

}  // namespace
