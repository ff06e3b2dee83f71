/*
 * Builds and parses the bookmark list's items, which join a name and an address with
 * kBookmarkSeparator. It also handles the text of Internet-shortcut files: it finds a bookmark's
 * name in a folder entry and the address in a file's text, and writes the file for an address.
 * Letter case is ignored by searching an ASCII-upper copy whose byte positions match the input.
 */
#include "Shortcut.h"

#include <algorithm>

const std::string kBookmarkSeparator = std::string(73, ' ') + "|";

namespace {

// Letters in capitals byte by byte, so that positions stay those of the original.
std::string Capitals(std::string_view text)
{
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return upper;
}

}  // namespace

std::string BookmarkItem(std::string_view name, std::string_view address)
{
    std::string item(name);
    item += kBookmarkSeparator;
    item += address;
    return item;
}

std::optional<BookmarkParts> SplitBookmarkItem(std::string_view item)
{
    const size_t at = item.find(kBookmarkSeparator);
    // at == 0 means the item starts with the separator and has no name, as BookmarkItem("",
    // address) gives.
    if (at == std::string_view::npos || at == 0)
        return std::nullopt;
    return BookmarkParts{std::string(item.substr(0, at)), std::string(item.substr(at + kBookmarkSeparator.size()))};
}

BookmarkParts SavedBookmarkParts(std::string_view item)
{
    return SplitBookmarkItem(item).value_or(BookmarkParts{std::string(item), std::string()});
}

std::optional<std::string> BookmarkNameOf(std::string_view entryName)
{
    const size_t at = Capitals(entryName).find(".URL");
    if (at == std::string::npos)
        return std::nullopt;
    return std::string(entryName.substr(0, at));
}

std::optional<std::string> ShortcutAddress(std::string_view text)
{
    const size_t key = Capitals(text).find("URL=");
    if (key == std::string::npos)
        return std::nullopt;
    const std::string_view rest = text.substr(key + 4);
    return std::string(rest.substr(0, rest.find("\r\n")));
}

std::string ShortcutText(std::string_view address)
{
    std::string text = "[InternetShortcut]\r\nURL=";
    if (address.find("http://") == std::string_view::npos)
        text += "http://";
    text += address;
    text += "\r\nModified=A0CE749E298ABE01F2";
    return text;
}
