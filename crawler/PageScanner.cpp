#include "PageScanner.h"

#include "AddressRules.h"
#include "CrawlState.h"
#include "LinkRewriter.h"
#include "NameMap.h"
#include "ScanText.h"

namespace {

constexpr size_t npos = std::string_view::npos;

// What a link is called locally when its address is dynamic or a programmed form.
// Takes the next generated number.
std::string GeneratedName(CCrawlState& state, std::string_view pageFolder, std::string_view stem,
                          std::string_view extension)
{
    return PathToSiteRoot(pageFolder, state.g_strSiteFolder) + std::string(stem) +
           std::to_string(state.g_nGenName++) + std::string(extension);
}

// Rewrites the tag found from tagStart to tagEnd and records its link.
void HandleLink(CCrawlState& state, std::string_view pageFolder, std::vector<CLink>& links, CScanText& text,
                size_t tagStart, size_t tagEnd, CAttribute attribute)
{
    const std::string tag = text.Substr(tagStart, tagEnd + 1);
    CLink link = NameLink(state, pageFolder, tag, attribute);
    if (std::optional<std::string> rewritten = RewriteLink(tag, attribute.nPos, link.strLocalName, link.strAddress)) {
        // The tag's "<" and ">" stay where they are.
        rewritten->pop_back();
        rewritten->erase(0, 1);
        text.PassTo(tagStart + 1);
        text.Splice(tagEnd, std::move(*rewritten));
    }
    CollapseRepeats(link.strLocalName, '/');
    if (links.size() < static_cast<size_t>(state.g_nLinkTableSize))
        links.push_back(std::move(link));
}

// The attribute table applied to the tag from tagStart to tagEnd.
CAttribute FindAttribute(CScanText& text, size_t tagStart, size_t tagEnd)
{
    if (text.Find(CScanText::kEquals, tagStart) > tagEnd)
        return {};  // every pattern ends with "="
    for (int kind = 1; kind <= 8; ++kind) {
        size_t nPattern = CScanText::kAttribute1 + static_cast<size_t>(kind) - 1;
        size_t at = text.Find(nPattern, tagStart);
        if (at != npos && at + kScanPatterns[nPattern].size() - 1 <= tagEnd)
            return {at - tagStart, kind};
    }
    return {};
}

bool IsScriptTag(const CScanText& text, size_t tagStart, size_t tagLength)
{
    constexpr std::string_view kScript = "<SCRIPT";
    if (tagLength <= kScript.size())
        return false;
    for (size_t i = 0; i < kScript.size(); ++i)
        if (UpperCase(text.At(tagStart + i)) != kScript[i])
            return false;
    return true;
}

}  // namespace

size_t ExtractBetween(std::string_view& out, std::string_view src, size_t& pos, std::string_view open,
                      std::string_view close)
{
    size_t start = pos <= src.size() ? src.find(open, pos) : npos;
    if (start == npos) {
        out = {};
        return npos;
    }
    pos = start + 1;
    size_t from = pos + open.size();
    size_t end = from <= src.size() ? src.find(close, from) : npos;
    if (end == npos)
        return npos;
    out = src.substr(start, end - start + 1);
    return pos;
}

CLink NameLink(CCrawlState& state, std::string_view pageFolder, std::string_view tag, CAttribute attribute)
{
    CLink link;
    link.nMark = attribute.nKind;
    ResolveLink(state, pageFolder, tag, attribute.nPos, link.strAddress, link.strLocalName);

    if (attribute.nKind == 1 && !state.g_strProgramList.empty()) {
        if (FindNoCase(tag, "MAILTO:") == npos) {
            link.nMark = state.g_nGenName + 20;
            link.strLocalName = GeneratedName(state, pageFolder, "cgi", ".htm");
        }
    } else if (FindNoCase(tag, ".EXE/") != npos || FindNoCase(tag, ".CGI/") != npos || tag.find('?') != npos) {
        // A refresh address gets a page name: it leads to a page.
        const bool bPicture = attribute.nKind >= 4 && attribute.nKind <= 7;
        link.nMark = state.g_nGenName + 20;
        link.strLocalName = GeneratedName(state, pageFolder, bPicture ? "_pic" : "_cgi", bPicture ? ".gif" : ".htm");
    }

    size_t query = link.strLocalName.find('?');
    if (query != std::string::npos)
        link.strLocalName.resize(query);

    CNameMap& names = state.NameMap();
    if (std::optional<std::string> known = names.Lookup(link.strAddress))
        link.strLocalName = std::move(*known);
    else if (link.strAddress.find('?') != std::string::npos)
        names.Add(link.strAddress, link.strLocalName);
    return link;
}

CAttribute AttributeKind(std::string_view tag)
{
    CScanText text(tag);
    return FindAttribute(text, 0, tag.empty() ? 0 : tag.size() - 1);
}

void ScanPage(CCrawlState& state, std::string_view pageFolder, std::vector<CLink>& links, std::string& page)
{
    CScanText text(page);
    size_t pos = 0;
    for (;;) {
        size_t tagStart = text.Find(CScanText::kOpen, pos);
        if (tagStart == npos)
            break;
        pos = tagStart + 1;
        size_t tagEnd = text.Find(CScanText::kClose, tagStart + 2);
        if (tagEnd == npos)
            break;
        text.PassTo(tagStart);
        const size_t tagLength = tagEnd - tagStart + 1;

        if (IsScriptTag(text, tagStart, tagLength)) {
            // Everything up to "</SCRIPT" is skipped, the script's own SRC included.
            size_t end = text.Find(CScanText::kScriptEnd, pos);
            if (end == npos)
                break;
            pos = end + 1;
            if (text.Find(CScanText::kClose, pos + kScanPatterns[CScanText::kScriptEnd].size()) == npos)
                break;
            continue;
        }
        if (text.At(tagStart + 1) == '!')
            continue;  // only past the "<": tags inside a comment are found too

        CAttribute attribute = FindAttribute(text, tagStart, tagEnd);
        if (attribute.nKind < 0)
            continue;
        HandleLink(state, pageFolder, links, text, tagStart, tagEnd, attribute);
        // Just after the tag as it was: the search runs on through the rest of the
        // rewritten tag.
        pos = tagStart + tagLength;
        text.PassTo(pos);
    }
    page = text.Take();
}
