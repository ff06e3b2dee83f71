#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Address.h"

// What a copy is read as. A browser opening it from disk knows a page or a style sheet
// by its name only.
enum class NameKind : uint8_t { File, Page, StyleSheet };

// Where the copy of an address lies, as a path below the destination root: its server's
// folder ("host" or "host:port"), then the address's path, so that a file's place follows
// from its own address alone. A folder's copy is its "Index.htm"; a page whose name a
// browser would not open as a page gets ".htm" added ("list.php" -> "list.php.htm",
// "about" -> "about.htm"), and a style sheet not named ".css" gets ".css" ("/theme" ->
// "theme.css", "/d/" -> "d/Index.htm.css"). Percent
// escapes stay as they are in the names.
//
// A name the file system cannot hold is shortened the same way every time: a component
// over 255 bytes keeps its start, a hash and its extension; a path over nMaxLength keeps
// its server's folder and becomes "_long/" + a hash + the extension.
std::string LocalPathOf(const CAddress& address, NameKind kind, size_t nMaxLength);

// Another local path for an address whose own is held by another address of its server:
// the last component with "~" and a hash of the address's path and query (and of nTry,
// for a further one) before its extension ("d/about.htm" -> "d/about~5f2a9c01.htm").
std::string VariantPath(std::string_view localPath, std::string_view pathAndQuery, int nTry);

// The longest local path below this destination root that the file system takes.
size_t MaxLocalPath(std::string_view destRoot);

// A generated name in a folder (a local path ending in "/" or empty): stem + number +
// "." + extension ("_cgi12.css"), or without "." when the extension is empty.
std::string GeneratedPath(std::string_view folder, std::string_view stem, int nNumber, std::string_view extension);

// The folder part of a local path, up to and including its last "/".
std::string_view LocalFolder(std::string_view localPath);

// The link that leads from the file at `from` to the file at `to` (both local paths),
// relative, with "#" and the fragment when one is given. Every byte that could end or
// change a link in an attribute, a srcset or a style sheet is percent-encoded, and so is
// "%" itself, so the browser finds the file under its exact name.
std::string LinkText(std::string_view from, std::string_view to, std::string_view fragment);

// The link from the file at `from` to the site's error page for an address the copy
// does not hold: "_Erreur.htm#CODE:ADDRESS", the code saying why (the page reads both
// back). In the address, every byte that could end or change a link is percent-encoded,
// and so is "%" itself; ":", "/", "?" and ";" stay as they are, so it reads as an address.
std::string ErrorPageLink(std::string_view from, std::string_view errorPage, std::string_view code,
                          std::string_view address);

// An absolute address written as a link that stays one in an attribute, a srcset, a
// refresh and a style sheet's url(): blanks, quotes, parentheses, commas and backslashes
// percent-encoded, and an "&" that would begin a character reference ("&amp;", "&#").
std::string OriginalLink(std::string_view address);
