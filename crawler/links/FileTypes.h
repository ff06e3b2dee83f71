#pragma once
#include <string>
#include <string_view>
#include <vector>

// The names of the copy and the table of file types ("_mime.txt"): which files are
// pages, which are taken, and under which type the reports list them.

// Names ending in .htm, .html, .asp, .jht and the like (any case): the text after the
// last "." has at most 4 characters and begins with HTM, ASP or JHT.
bool IsPageName(std::string_view name);

// .htm and .html (any case): the names a browser opens from disk as pages.
bool OpensAsPage(std::string_view name);

// What follows the last "." of the name's last component; empty when it has none.
std::string_view Extension(std::string_view name);

// Names that servers compute pages behind (.php, .cgi, .jsp, ...): what they give is
// known only from the answer.
bool IsServerPageName(std::string_view name);

// One record of the table.
struct CFileType {
    std::string strExtension;  // the type's name, as looked for in file names
    std::string strMime;       // the Content-Type that names it, lower case
    bool bCapture = false;
};

class CFileTypes {
public:
    CFileTypes() = default;
    // The records in table order; the capture types are those with bCapture, at most
    // nMaxCaptureTypes of them.
    CFileTypes(std::vector<CFileType> records, size_t nMaxCaptureTypes);

    // The type names to capture, in table order: the reports' type pages.
    const std::vector<std::string>& CaptureTypes() const { return m_captureTypes; }

    // Index in CaptureTypes() of a file's type by its name, -1 for none. A record whose
    // name is the file's extension decides first (so "favicon.png" is a png, not an ico,
    // and a type that is not captured stays out); otherwise the first capture type found
    // in the name after its first character.
    int TypeOfName(std::string_view name) const;
    // True when a record names the file's extension, captured or not.
    bool KnowsExtension(std::string_view name) const;
    // Index in CaptureTypes() of the first captured record whose MIME type is the
    // answer's Content-Type (its parameters left out), -1 for none.
    int TypeOfContent(std::string_view contentType) const;
    // The extension of the first record of that Content-Type; empty for none, and for
    // application/octet-stream, which names no type ("x.ttf?v=1" sent so stays a ttf).
    std::string ExtensionOfContent(std::string_view contentType) const;
    // The Content-Type of the first record that names the file's extension; empty for none.
    std::string ContentOfName(std::string_view name) const;

private:
    std::vector<CFileType> m_records;
    std::vector<std::string> m_captureTypes;
    std::vector<int> m_captureIndex;  // per record: its index in m_captureTypes, or -1
};

// The Content-Type without parameters and blanks, lower case.
std::string MediaType(std::string_view contentType);
