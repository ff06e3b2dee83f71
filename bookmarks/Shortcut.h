#pragma once
#include <optional>
#include <string>
#include <string_view>

// Internet-shortcut files (".url") and the bookmark list's items.

// The bookmark list shows "name" + separator + "address": the 73 blanks push the
// address out of sight, so the list shows the names.
extern const std::string kBookmarkSeparator;

// Bytes of a shortcut file in which its address is looked for.
inline constexpr size_t kShortcutReadLimit = 999;

std::string BookmarkItem(std::string_view name, std::string_view address);

struct BookmarkParts {
    std::string name;
    std::string address;
};
// Name and address of an item; nothing when the item holds no separator after a name.
std::optional<BookmarkParts> SplitBookmarkItem(std::string_view item);
// The same for writing the item's file (name + ".url"): an item without a separator is
// all name, with an empty address.
BookmarkParts SavedBookmarkParts(std::string_view item);

// The bookmark named by a folder entry: the entry's name up to its first ".url" in any
// letter case ("Old.URL" gives "Old", "a.url.bak" gives "a"); nothing for other entries.
std::optional<std::string> BookmarkNameOf(std::string_view entryName);

// The address of a shortcut text: after the first "URL=" in any letter case (so a
// "BASEURL=" line before it wins), up to CR LF or the end of the text.
std::optional<std::string> ShortcutAddress(std::string_view text);

// The whole content of the shortcut file of an address; an address without "http://"
// anywhere gets it in front.
std::string ShortcutText(std::string_view address);
