/*
 * Classifies file names and HTTP content types against a list of file-type records. Names are
 * judged by the text after the last "." of their last segment, content types by their lower-case
 * media type. CFileTypes normalises each record's media type once and numbers the first
 * capture-flagged records, up to a limit, with the indexes its lookups return, -1 meaning none.
 */
#include "FileTypes.h"

#include <algorithm>
#include <array>

#include "AsciiText.h"
#include "TextRules.h"

namespace {

constexpr size_t npos = std::string_view::npos;
// What a server sends when it does not know the type: bytes of any kind.
constexpr std::string_view kAnyBytes = "application/octet-stream";

}  // namespace

bool IsPageName(std::string_view name)
{
    size_t dot = name.rfind('.');
    // Names shorter than four characters are never pages; "ASPX", "HTML" and "JHTM" pass, "HTML5"
    // is too long.
    if (name.size() < 4 || dot == npos)
        return false;
    std::string ext = UpperCase(name.substr(dot + 1));
    return ext.size() <= 4 && (ext.starts_with("ASP") || ext.starts_with("HTM") || ext.starts_with("JHT"));
}

std::string_view Extension(std::string_view name)
{
    // With no "/", npos + 1 wraps to 0 and the whole name is used; a dot in a folder never counts:
    // "v1.2/file" has no extension.
    name = name.substr(name.rfind('/') + 1);
    size_t dot = name.rfind('.');
    return dot == npos ? std::string_view() : name.substr(dot + 1);
}

bool OpensAsPage(std::string_view name)
{
    const std::string_view ext = Extension(name);
    return EqualsNoCase(ext, "htm") || EqualsNoCase(ext, "html");
}

bool IsServerPageName(std::string_view name)
{
    static constexpr std::array<std::string_view, 11> kServerPages = {
        "php", "php3", "php4", "php5", "phtml", "cgi", "pl", "jsp", "cfm", "shtml", "do"};
    const std::string_view ext = Extension(name);
    return std::any_of(kServerPages.begin(), kServerPages.end(),
                       [&](std::string_view page) { return EqualsNoCase(ext, page); });
}

std::string MediaType(std::string_view contentType)
{
    std::string type = AsciiLowered(contentType.substr(0, contentType.find(';')));
    std::erase_if(type, [](char c) { return c == ' ' || c == '\t'; });
    return type;
}

CFileTypes::CFileTypes(std::vector<CFileType> records, size_t nMaxCaptureTypes) : m_records(std::move(records))
{
    for (CFileType& record : m_records) {
        record.strMime = MediaType(record.strMime);
        const bool bTaken = record.bCapture && m_captureTypes.size() < nMaxCaptureTypes;
        // m_captureIndex runs parallel to m_records: with a limit of 2 and records flagged yes,
        // no, yes, yes, it holds 0, -1, 1, -1.
        m_captureIndex.push_back(bTaken ? static_cast<int>(m_captureTypes.size()) : -1);
        if (bTaken)
            m_captureTypes.push_back(record.strExtension);
    }
}

int CFileTypes::TypeOfName(std::string_view name) const
{
    // The capture list ends at its first empty name.
    const auto nUsable = static_cast<int>(
        std::find(m_captureTypes.begin(), m_captureTypes.end(), std::string()) - m_captureTypes.begin());
    // The first record whose extension matches decides, even when it is not captured, and then no
    // substring search follows.
    const std::string ext = UpperCase(Extension(name));
    for (size_t i = 0; i < m_records.size(); ++i)
        if (!ext.empty() && UpperCase(m_records[i].strExtension) == ext)
            return m_captureIndex[i] < nUsable ? m_captureIndex[i] : -1;
    const std::string upper = UpperCase(name);
    // With no record for the extension, a usable capture extension found past the name's first
    // character counts: "get?f=JPG" gives the index of JPG.
    for (size_t i = 0; i < static_cast<size_t>(nUsable); ++i) {
        size_t at = upper.find(UpperCase(m_captureTypes[i]));
        if (at != npos && at > 0)
            return static_cast<int>(i);
    }
    return -1;
}

bool CFileTypes::KnowsExtension(std::string_view name) const
{
    const std::string ext = UpperCase(Extension(name));
    return !ext.empty() && std::any_of(m_records.begin(), m_records.end(), [&](const CFileType& record) {
        return UpperCase(record.strExtension) == ext;
    });
}

std::string CFileTypes::ContentOfName(std::string_view name) const
{
    const std::string ext = UpperCase(Extension(name));
    for (const CFileType& record : m_records)
        if (!ext.empty() && UpperCase(record.strExtension) == ext)
            return record.strMime;
    return {};
}

int CFileTypes::TypeOfContent(std::string_view contentType) const
{
    const std::string type = MediaType(contentType);
    // Records with the type but no capture index are passed over, and no cut at an empty capture
    // name applies here.
    for (size_t i = 0; i < m_records.size(); ++i)
        if (!type.empty() && m_records[i].strMime == type && m_captureIndex[i] >= 0)
            return m_captureIndex[i];
    return -1;
}

std::string CFileTypes::ExtensionOfContent(std::string_view contentType) const
{
    const std::string type = MediaType(contentType);
    // A generic octet-stream type names no extension, even if a record lists it.
    if (type == kAnyBytes)
        return {};
    for (const CFileType& record : m_records)
        if (!type.empty() && record.strMime == type)
            return record.strExtension;
    return {};
}
