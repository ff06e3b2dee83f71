#include "LocalNames.h"

#include "AsciiText.h"
#include "FileTypes.h"

namespace {

constexpr size_t npos = std::string_view::npos;
constexpr size_t kMaxComponent = 255;
constexpr size_t kKeptStart = 200;
constexpr size_t kMaxKeptExtension = 16;
// PATH_MAX, with room for the temporary file's name and a ".htm".
constexpr size_t kMaxFullPath = 4000;

std::string Hash(std::string_view text)
{
    uint64_t h = 0xcbf29ce484222325ULL;
    for (char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    constexpr char kHex[] = "0123456789abcdef";
    std::string hex(16, '0');
    for (size_t i = 16; i-- > 0; h >>= 4)
        hex[i] = kHex[h & 15];
    return hex;
}

std::string KeptExtension(std::string_view name)
{
    std::string_view ext = Extension(name);
    return ext.empty() || ext.size() > kMaxKeptExtension ? std::string() : std::string(".").append(ext);
}

// A component too long for the file system: its start, "~", a hash of it, its extension.
std::string ShortComponent(std::string_view name)
{
    if (name.size() <= kMaxComponent)
        return std::string(name);
    return std::string(name.substr(0, kKeptStart)) + "~" + Hash(name) + KeptExtension(name);
}

bool IsLinkSafe(char c)
{
    return IsAsciiLetter(c) || IsAsciiDigit(c) || std::string_view("-._~/!$*+=@").find(c) != npos;
}

void AppendLinkSafe(std::string& out, std::string_view text, std::string_view alsoSafe = {})
{
    for (char c : text) {
        if (IsLinkSafe(c) || alsoSafe.find(c) != npos)
            out += c;
        else
            AppendPercentEscape(out, c);
    }
}

// "&" followed by what an HTML parser reads as a character reference: "#", or a name
// ended by ";".
bool BeginsReference(std::string_view text)
{
    if (text.size() < 2 || text[0] != '&')
        return false;
    if (text[1] == '#')
        return true;
    size_t n = 1;
    while (n < text.size() && (IsAsciiLetter(text[n]) || IsAsciiDigit(text[n])))
        ++n;
    return n > 1 && n < text.size() && text[n] == ';';
}

}  // namespace

std::string LocalPathOf(const CAddress& address, NameKind kind, size_t nMaxLength)
{
    std::string path(address.Path());
    if (path.ends_with('/'))
        path += "Index.htm";
    if (kind == NameKind::Page && !OpensAsPage(path))
        path += ".htm";
    else if (kind == NameKind::StyleSheet && !EqualsNoCase(Extension(path), "css"))
        path += ".css";

    std::string local(address.Authority());
    size_t from = 1;  // the path begins with "/"
    while (from <= path.size()) {
        size_t slash = path.find('/', from);
        local += '/';
        local += ShortComponent(std::string_view(path).substr(from, slash == npos ? npos : slash - from));
        from = slash == npos ? path.size() + 1 : slash + 1;
    }
    if (local.size() > nMaxLength)
        local = std::string(address.Authority()) + "/_long/" + Hash(path) + KeptExtension(path);
    return local;
}

std::string VariantPath(std::string_view localPath, std::string_view pathAndQuery, int nTry)
{
    const size_t nNameStart = localPath.rfind('/') + 1;
    std::string_view name = localPath.substr(nNameStart);
    const std::string extension = KeptExtension(name);
    std::string_view stem = name.substr(0, name.size() - extension.size());
    std::string path(localPath.substr(0, nNameStart));
    path.append(stem.substr(0, kKeptStart)).append("~");
    path.append(Hash(std::string(pathAndQuery) + "#" + std::to_string(nTry)).substr(0, 8)).append(extension);
    return path;
}

size_t MaxLocalPath(std::string_view destRoot)
{
    return destRoot.size() + 1 < kMaxFullPath ? kMaxFullPath - destRoot.size() - 1 : 0;
}

std::string GeneratedPath(std::string_view folder, std::string_view stem, int nNumber, std::string_view extension)
{
    std::string path(folder);
    path.append(stem).append(std::to_string(nNumber));
    if (!extension.empty())
        path.append(".").append(extension);
    return path;
}

std::string_view LocalFolder(std::string_view localPath)
{
    size_t slash = localPath.rfind('/');
    return slash == npos ? std::string_view() : localPath.substr(0, slash + 1);
}

std::string LinkText(std::string_view from, std::string_view to, std::string_view fragment)
{
    // The folders both paths share, whole components only.
    const std::string_view fromFolder = LocalFolder(from);
    size_t common = 0;
    for (size_t i = 0; i < fromFolder.size() && i < to.size() && fromFolder[i] == to[i]; ++i)
        if (to[i] == '/')
            common = i + 1;

    std::string link;
    for (size_t i = common; i < fromFolder.size(); ++i)
        if (fromFolder[i] == '/')
            link += "../";
    AppendLinkSafe(link, to.substr(common));
    if (!fragment.empty()) {
        link += '#';
        AppendLinkSafe(link, fragment);
    }
    return link;
}

std::string ErrorPageLink(std::string_view from, std::string_view errorPage, std::string_view code,
                          std::string_view address)
{
    std::string link = LinkText(from, errorPage, "");
    link += '#';
    link += code;
    link += ':';
    AppendLinkSafe(link, address, ":?;");
    return link;
}

std::string OriginalLink(std::string_view address)
{
    std::string link;
    link.reserve(address.size());
    for (size_t i = 0; i < address.size(); ++i) {
        const char c = address[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || std::string_view("\"'(),\\<>`").find(c) != npos ||
            (c == '&' && BeginsReference(address.substr(i))))
            AppendPercentEscape(link, c);
        else
            link += c;
    }
    return link;
}
