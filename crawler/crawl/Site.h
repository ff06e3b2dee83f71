#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "Address.h"

// One start address and the site it opens: the pages of its server, by either scheme,
// whose path begins with the start folder's (a sibling folder whose name extends the
// start folder's counts as within it). Made once when the crawl of the start address
// begins, and passed on as it is.
class CSite {
public:
    // The site of a start address. An address whose last name has neither a page's name
    // nor an extension names a folder ("http://host/doc" is "http://host/doc/"). Nothing
    // when the text is no address to fetch.
    static std::optional<CSite> OfStart(std::string_view start);

    // The start address, as fetched.
    const CAddress& Start() const { return m_start; }
    bool Contains(const CAddress& address) const;

    std::string_view Authority() const { return m_start.Authority(); }
    // The start folder's copy below the destination root: "host[:port]/folder", without
    // a trailing "/" (just "host" for the server's root).
    const std::string& LocalFolder() const { return m_strLocalFolder; }
    // The site's "_Erreur.htm", as a local path: where links to what was not taken lead.
    std::string ErrorPage() const { return m_strLocalFolder + "/_Erreur.htm"; }
    // "scheme://host[:port]/folder", without a trailing "/": how the reports name it.
    std::string FolderUrl() const;

private:
    explicit CSite(CAddress start);

    CAddress m_start;
    std::string m_strFolderPath;   // the start folder's path, without its last "/"
    std::string m_strLocalFolder;
};
