/*
 * Turns link text from crawled tags into addresses to fetch and local file names, and splits and
 * tests addresses with plain, mostly case-sensitive substring searches. ResolveLink is the main
 * path. It pulls the value out of the tag and makes it absolute with the site's scheme, host and
 * the page folder. It then derives the local name relative to the page through FindSite, Tail,
 * LastComponent and CollapseRepeats. SplitAddress, SiteFolderUrl, PageFolder and PathToSiteRoot
 * cut addresses into pieces, and IsInSite decides membership; the case-free helpers treat only
 * ASCII letters as having case.
 */
#include "AddressRules.h"

#include <algorithm>
#include <array>

#include "PageScanner.h"
#include "ParamRecord.h"

namespace {

constexpr std::string_view kHttp = "http://";
constexpr std::string_view kHttps = "https://";

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    // Comparing the leading slice against the prefix and asking for position 0 amounts to equality
    // without regard to case.
    return text.size() >= prefix.size() && FindNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

// First occurrence of the site folder URL under either scheme: position and length.
std::pair<size_t, size_t> FindSite(std::string_view text, std::string_view siteUrl)
{
    size_t slashes = siteUrl.find("//");
    if (slashes == std::string_view::npos) {
        size_t p = text.find(siteUrl);
        return {p, siteUrl.size()};
    }
    // Each place of "//host/folder" preceded by either scheme, the earliest first.
    std::string_view rest = siteUrl.substr(slashes);
    for (size_t q = text.find(rest); q != std::string_view::npos; q = text.find(rest, q + 1)) {
        for (std::string_view scheme : {std::string_view("http:"), std::string_view("https:")})
            if (q >= scheme.size() && text.substr(q - scheme.size(), scheme.size()) == scheme)
                return {q - scheme.size(), scheme.size() + rest.size()};
    }
    return {std::string_view::npos, 0};
}

bool ContainsSite(std::string_view text, std::string_view siteUrl)
{
    return FindSite(text, siteUrl).first != std::string_view::npos;
}

std::string Tail(std::string_view text, size_t from)
{
    // A start at or past the end gives an empty string rather than throwing.
    return from < text.size() ? std::string(text.substr(from)) : std::string();
}

}  // namespace

char UpperCase(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperCase(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        c = UpperCase(c);
    return upper;
}

size_t FindNoCase(std::string_view text, std::string_view needle, size_t from)
{
    constexpr size_t npos = std::string_view::npos;
    // An empty needle matches at from, clamped to the text's length.
    if (needle.empty())
        return std::min(from, text.size());
    auto matchesAt = [text, needle](size_t at) {
        if (text.size() - at < needle.size())
            return false;
        for (size_t n = 0; n < needle.size(); ++n)
            if (UpperCase(text[at + n]) != UpperCase(needle[n]))
                return false;
        return true;
    };
    const char first = UpperCase(needle[0]);
    // A non-letter has one form only, so find can jump straight to candidates; a letter may appear
    // in either case, so every position from from is tried.
    if (first < 'A' || first > 'Z') {
        // A first character without case: a plain search finds the candidates.
        for (size_t at = text.find(first, from); at != npos; at = text.find(first, at + 1))
            if (matchesAt(at))
                return at;
        return npos;
    }
    for (size_t at = from; at < text.size(); ++at)
        if (matchesAt(at))
            return at;
    return npos;
}

std::string SiteScheme(const CSiteValues& site)
{
    return site.g_strSiteFolderUrl.starts_with(kHttps) ? std::string(kHttps) : std::string(kHttp);
}

void SplitAddress(std::string_view address, std::string_view prefix, std::string& host, std::string& folder,
                  std::string& file, std::string& query)
{
    host.clear();
    folder.clear();
    file.clear();
    query.clear();
    if (address.empty())
        return;

    std::string_view rest = address;
    size_t cut = rest.find('#');
    if (cut == std::string_view::npos)
        cut = rest.find('?');
    if (cut != std::string_view::npos) {
        query = rest.substr(cut);
        rest = rest.substr(0, cut);
    }

    size_t slashes = rest.find("//");
    if (slashes != std::string_view::npos) {
        std::string_view after = rest.substr(slashes + 2);
        size_t slash = after.find('/');
        if (slash == std::string_view::npos) {
            host = after;
            return;
        }
        host = after.substr(0, slash);
        rest = after.substr(slash + 1);
    }

    size_t last = rest.rfind('/');
    if (last != std::string_view::npos) {
        std::string_view candidate = rest.substr(last + 1);
        if (candidate.find('.') != std::string_view::npos) {
            file = candidate;
            folder = rest.substr(0, last);
        } else {
            folder = rest;
        }
    } else if (rest.find('.') != std::string_view::npos) {
        file = rest;
    } else {
        folder = rest;
    }

    // The prefix may stand anywhere in the folder; its first match is cut along with everything
    // before it.
    if (!prefix.empty()) {
        size_t p = folder.find(prefix);
        if (p != std::string::npos)
            folder.erase(0, p + prefix.size());
    }

    StripTrailing(file, '/');
    if (file.empty())
        file = "Index.htm";
    StripTrailing(folder, '/');
    StripTrailing(query, '/');
}

std::string SiteFolderUrl(std::string_view address)
{
    std::string text(address);
    if (text.find("//") == std::string::npos)
        text.insert(0, kHttp);
    std::string_view scheme = StartsWithNoCase(text, kHttps) ? kHttps : kHttp;
    std::string rest = Tail(text, scheme.size());
    size_t last = rest.rfind('/');
    if (last != std::string::npos)
        rest.resize(last);
    return std::string(scheme) + rest;
}

std::string PageFolder(std::string_view address)
{
    size_t slashes = address.find("//");
    if (slashes != std::string_view::npos && slashes > 0)
        address = address.substr(slashes + 2);
    size_t last = address.rfind('/');
    if (last != std::string_view::npos)
        address = address.substr(0, last);
    return std::string(address);
}

std::string PathToSiteRoot(std::string_view pageFolder, std::string_view siteFolder)
{
    size_t p = pageFolder.find(siteFolder);
    if (p == std::string_view::npos)
        return {};
    std::string_view below = pageFolder.substr(p + siteFolder.size());
    // Example: page folder "h/s/a/b" under site folder "h/s" leaves "/a/b", two slashes, so
    // "../../"; with "/a/.." instead, the two slashes are cancelled and the result is empty.
    long levels = static_cast<long>(std::count(below.begin(), below.end(), '/'));
    // Each "/.." taken out (in turn, as long as one is left) gives back two levels.
    // Taking them out as they complete on a stack removes the same ones.
    std::string kept;
    for (char c : below) {
        kept += c;
        if (kept.ends_with("/..")) {
            kept.resize(kept.size() - 3);
            levels -= 2;
        }
    }
    std::string up;
    // A level count at or below zero yields no "../".
    for (long i = 0; i < levels; ++i)
        up += "../";
    return up;
}

std::string LastComponent(std::string_view text)
{
    size_t last = text.rfind('/');
    return std::string(last == std::string_view::npos ? text : text.substr(last + 1));
}

bool IsPageName(std::string_view name)
{
    size_t dot = name.rfind('.');
    if (name.size() < 4 || dot == std::string_view::npos)
        return false;
    std::string ext = UpperCase(name.substr(dot + 1));
    // The extension may have at most four characters: ".html" passes, ".htmlx" does not.
    return ext.size() <= 4 && (ext.starts_with("ASP") || ext.starts_with("HTM") || ext.starts_with("JHT"));
}

bool IsInSite(std::string_view folderUrl, std::string_view siteFolderUrl)
{
    if (!ContainsSite(folderUrl, siteFolderUrl))
        return false;
    std::string text(folderUrl);
    size_t up = text.find("/..");
    if (up == std::string::npos)
        return true;
    std::string shortened;
    while (up != std::string::npos) {
        shortened = text.substr(0, up);
        size_t last = shortened.rfind('/');
        if (last != std::string::npos)
            shortened.resize(last);
        text = shortened + text.substr(up + 3);
        up = text.find("/..");
    }
    return ContainsSite(shortened, siteFolderUrl);
}

void ResolveLink(const CSiteValues& site, std::string_view pageFolder, std::string_view tag, size_t nPatternPos,
                 std::string& address, std::string& localName)
{
    std::string_view text = nPatternPos < tag.size() ? tag.substr(nPatternPos) : std::string_view();
    address.clear();
    localName.clear();

    // The value: quoted values first (anywhere in the rest of the tag), then up to a
    // blank, then up to ">", else the whole rest.
    std::string_view found;
    std::string cleaned;  // holds the value found up to ">"
    size_t pos = 0;
    if (ExtractBetween(found, text, pos, "=\"", "\"") == std::string::npos &&
        ExtractBetween(found, text, pos, "='", "'") == std::string::npos) {
        // Each fallback search starts again from the beginning of the text.
        pos = 0;
        if (ExtractBetween(found, text, pos, "=", " ") == std::string::npos) {
            pos = 0;
            if (ExtractBetween(found, text, pos, "=", ">") != std::string::npos) {
                // found then views cleaned, so cleaned must live until value is built.
                cleaned = CleanValue(found, ">");
                found = cleaned;
            } else {
                found = text;
            }
        }
    }

    // A leading "=" goes, then double quotes, single quotes and ">" with CleanValue
    // (all at once gives the same as one after the other; its trim covers the leading
    // white space after the "=").
    std::string value = CleanValue(found.substr(found.starts_with('=') ? 1 : 0), "\"'>");

    const std::string scheme = SiteScheme(site);
    // Recorded before the value is made absolute, since the local name later depends on it.
    const bool bFromRoot = value.starts_with('/');
    if (!value.empty() && value.find("//") == std::string::npos && bFromRoot)
        value = scheme + site.g_strSiteHost + value;

    // A relative value is joined to the page folder for the fetch, and the value itself, with
    // doubled "/" collapsed, is already the local name relative to the page.
    if (value.find("//") == std::string::npos) {
        address.append(scheme).append(pageFolder);
        if (!pageFolder.ends_with('/'))
            address += '/';
        address += value;
        localName = std::move(value);
        CollapseRepeats(localName, '/');
        return;
    }
    address = std::move(value);

    auto [p, length] = FindSite(address, site.g_strSiteFolderUrl);
    if (p != std::string::npos) {
        localName = Tail(address, p + length + 1);
        if (bFromRoot && UpperCase(scheme + std::string(pageFolder)) != UpperCase(site.g_strSiteFolderUrl))
            localName.insert(localName.begin(), '/');
        size_t q = pageFolder.find(site.g_strSiteFolder);
        if (q != std::string_view::npos) {
            std::string_view below = pageFolder.substr(q + site.g_strSiteFolder.size());
            std::string up;
            for (auto n = std::count(below.begin(), below.end(), '/'); n > 0; --n)
                up += "../";
            localName.insert(0, up);
        }
    } else {
        // A link outside the site points to the error page at the site root, such as
        // "../_Erreur.htm" from one folder down.
        localName = PathToSiteRoot(pageFolder, site.g_strSiteFolder) + "_Erreur.htm";
    }

    // A last component without a dot is taken as a folder: "a" and "a/" both become "a/Index.htm".
    if (LastComponent(localName).find('.') == std::string::npos)
        localName += localName.ends_with('/') ? "Index.htm" : "/Index.htm";
    CollapseRepeats(localName, '/');
}

std::string CleanValue(std::string_view text, std::string_view chars)
{
    // Indexed by unsigned char so bytes above 127 land inside the table; a blank is always
    // removed.
    std::array<bool, 256> removed{};
    removed[' '] = true;
    for (char c : chars)
        removed[static_cast<unsigned char>(c)] = true;
    std::string kept(text.size(), '\0');
    size_t n = 0;
    for (char x : text)
        if (!removed[static_cast<unsigned char>(x)])
            kept[n++] = x;
    kept.resize(n);
    return Trim(kept);
}

void StripTrailing(std::string& text, char c)
{
    if (!text.empty() && text.back() == c)
        text.pop_back();
}

void CollapseRepeats(std::string& text, char c)
{
    // std::unique drops the second of each adjacent pair that are both c: "a//b///c" becomes
    // "a/b/c".
    auto end = std::unique(text.begin(), text.end(), [c](char a, char b) { return a == c && b == c; });
    text.erase(end, text.end());
}
