#pragma once
#include <string>
#include <string_view>

#include "SiteValues.h"

// The text rules of the crawl: how a link value becomes an address to fetch and a
// local name to write into the page, how an address splits, which addresses lie in
// the site. Plain searches throughout: nothing is decoded or normalised.
//
// An "https://" site keeps its scheme: where an address is built with a scheme, the
// start address's scheme is used, and http:// and https:// of the same host and
// folder count as the same site.

// "http://" or "https://", as the site's folder URL begins.
std::string SiteScheme(const CSiteValues& site);

// Host, folder path, file name ("Index.htm" when none) and query ("#..." or "?...")
// of an address. A non-empty prefix found in the folder path is removed together with
// everything before it, wherever it stands. An address whose host is followed by no
// "/" gives the host alone, with an empty file name.
void SplitAddress(std::string_view address, std::string_view prefix, std::string& host, std::string& folder,
                  std::string& file, std::string& query);

// Scheme + host + folder path of an address, without the last "/" and what follows.
std::string SiteFolderUrl(std::string_view address);

// The address without its scheme and without its last "/" and what follows.
std::string PageFolder(std::string_view address);

// "../" once per folder level by which the page's folder lies below the site's folder;
// empty when the page folder does not contain the site folder.
std::string PathToSiteRoot(std::string_view pageFolder, std::string_view siteFolder);

// What follows the last "/", or the whole text when it has none.
std::string LastComponent(std::string_view text);

// Names ending in .htm, .html, .asp, .jht and the like (any case).
bool IsPageName(std::string_view name);

// True when the folder address contains the site's folder URL once every "/.." in it
// has taken away the folder before it. A plain substring test: a sibling folder whose
// name extends the start folder's name counts as within the site.
bool IsInSite(std::string_view folderUrl, std::string_view siteFolderUrl);

// Resolves the link found at nPatternPos in a tag of a page whose folder is pageFolder:
// the absolute address to fetch and the local name to write into the page.
void ResolveLink(const CSiteValues& site, std::string_view pageFolder, std::string_view tag, size_t nPatternPos,
                 std::string& address, std::string& localName);

// Removes every blank and every one of chars, then trims white space at both ends.
// Cleaning for several characters at once gives what cleaning for each in turn gives.
std::string CleanValue(std::string_view text, std::string_view chars);

// Removes one c at the end of the text, if it ends with one.
void StripTrailing(std::string& text, char c);

// Turns every run of c into a single c.
void CollapseRepeats(std::string& text, char c);

// ASCII upper case, as the rules compare without regard to case.
char UpperCase(char c);
std::string UpperCase(std::string_view text);

// Where needle first occurs in text, compared without regard to case; npos if nowhere.
size_t FindNoCase(std::string_view text, std::string_view needle, size_t from = 0);
