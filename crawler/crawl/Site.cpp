/*
 * Makes the site of a start address, reading an address whose last name has no extension and is
 * not a page's name as its folder, and tests other addresses by server and path prefix against
 * that folder.
 */
#include "Site.h"

#include "FileTypes.h"

std::optional<CSite> CSite::OfStart(std::string_view start)
{
    std::optional<CAddress> address = CAddress::Parse(start);
    if (!address)
        return std::nullopt;
    const std::string_view name = address->Name();
    // A query, an empty last name, a page's name or an extension keeps the address as given.
    if (address->HasQuery() || name.empty() || IsPageName(name) || !Extension(name).empty())
        return CSite(*address);
    std::optional<CAddress> folder = CAddress::Parse(address->Text() + "/");
    if (!folder)
        return std::nullopt;
    return CSite(*folder);
}

CSite::CSite(CAddress start) : m_start(std::move(start))
{
    std::string_view folder = m_start.Folder();
    folder.remove_suffix(1);  // the folder ends with "/"
    m_strFolderPath = folder;
    m_strLocalFolder = std::string(m_start.Authority()) + m_strFolderPath;
}

bool CSite::Contains(const CAddress& address) const
{
    // With folder "/doc", "/doc/a.htm" and "/docs/b.htm" both match.
    return address.Authority() == m_start.Authority() && address.Path().starts_with(m_strFolderPath);
}

std::string CSite::FolderUrl() const
{
    return std::string(m_start.Scheme()) + "://" + std::string(m_start.Authority()) + m_strFolderPath;
}
