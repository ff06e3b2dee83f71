#include <algorithm>
#include <array>
#include <cstring>

#include "AsciiText.h"
#include "CharacterReferences.h"
#include "CssScanner.h"
#include "HtmlLinkRules.h"
#include "HtmlTag.h"
#include "HtmlValueUrls.h"
#include "LinkScanner.h"
#include "ScriptEnd.h"

namespace {

constexpr size_t npos = std::string_view::npos;

// Elements whose content is no markup and runs up to their end tag: a script, a style
// sheet, or text the reader sees (so nothing in it is ever rewritten).
constexpr std::array<std::string_view, 4> kRawContentNames = {"script", "style", "textarea", "title"};

// The name of the start tag in lower case if its content is raw; empty otherwise.
std::string_view RawContentName(const CHtmlTag& tag)
{
    if (!tag.bEndTag)
        for (std::string_view name : kRawContentNames)
            if (EqualsNoCase(tag.name, name))
                return name;
    return {};
}

// An attribute value as meant: references decoded, white space trimmed. The value is a
// view of the written text, or of `decoded` when references stood in it.
std::string_view DecodedValue(std::string_view written, std::string& decoded)
{
    const std::string_view trimmed = TrimSpace(written);
    if (trimmed.find('&') == npos)
        return trimmed;
    decoded = DecodeCharacterReferences(trimmed);
    // A reference may stand for white space too.
    return TrimSpace(decoded);
}

class CHtmlScan {
public:
    explicit CHtmlScan(std::string_view page) : m_page(page), m_links(page) {}

    CFoundLinks Run() &&
    {
        ScanMarkup(0, m_page.size(), false);
        return std::move(m_links);
    }

private:
    // Finds the tags in [from, limit). Inside a comment, limit is the comment's "-->":
    // no tag runs past it, and a "<!--" there is text.
    void ScanMarkup(size_t from, size_t limit, bool bInComment)
    {
        for (size_t p = from; p < limit && p != npos;)
            p = Next(p, limit, bInComment);
    }

    // Reads from p up to the next tag and past it: where reading goes on, npos when the
    // markup ends inside the tag or an element's content.
    size_t Next(size_t p, size_t limit, bool bInComment)
    {
        const void* open = std::memchr(m_page.data() + p, '<', limit - p);
        if (open == nullptr)
            return npos;
        const size_t at = static_cast<size_t>(static_cast<const char*>(open) - m_page.data());
        if (at + 1 == limit)
            return npos;
        const char next = m_page[at + 1];
        if (IsAsciiLetter(next) || (next == '/' && at + 2 < limit && IsAsciiLetter(m_page[at + 2])))
            return Tag(at, limit);
        if (next == '!' && m_page.substr(at, 4) == "<!--")
            return bInComment ? at + 1 : Comment(at, limit);  // comments do not nest
        if (next == '!' || next == '?' || next == '/')
            return PastChar(at + 2, '>', limit);  // doctype, processing instruction, "</>"
        return at + 1;
    }

    size_t PastChar(size_t from, char c, size_t limit) const
    {
        const void* found = from < limit ? std::memchr(m_page.data() + from, c, limit - from) : nullptr;
        return found == nullptr ? npos : static_cast<size_t>(static_cast<const char*>(found) - m_page.data()) + 1;
    }

    size_t Comment(size_t at, size_t limit)
    {
        const size_t body = at + 4;
        // "<!-->" and "<!--->" are whole comments.
        if (body < limit && m_page[body] == '>')
            return body + 1;
        if (body + 1 < limit && m_page.substr(body, 2) == "->")
            return body + 2;
        const size_t end = m_page.substr(0, limit).find("-->", body);
        if (end == npos) {
            ScanMarkup(body, limit, true);
            return npos;
        }
        ScanMarkup(body, end, true);
        return end + 3;
    }

    size_t Tag(size_t at, size_t limit)
    {
        if (!ReadTag(m_page, at, limit, MattersForLinks, m_tag))
            return npos;  // browsers drop a tag the text ends in, links and all
        if (!m_tag.bEndTag)
            for (const CHtmlAttribute& attribute : m_tag.attributes)
                if (attribute.bHasValue)
                    if (std::optional<CLinkRule> rule = LinkRuleOf(m_page, m_tag, attribute.name))
                        AddLinks(attribute, *rule);

        const size_t contentStart = m_tag.nEnd + 1;
        const std::string_view rawContent = RawContentName(m_tag);
        if (rawContent.empty())
            return contentStart;
        const size_t end = EndTagAt(rawContent, contentStart, limit);
        if (rawContent == "style")
            ScanCssInto(m_page.substr(contentStart, std::min(end, limit) - contentStart), contentStart, m_links);
        return end;
    }

    // Where the end tag "</" + lowerName of raw content that begins at `from` stands;
    // npos when it does not before limit.
    size_t EndTagAt(std::string_view lowerName, size_t from, size_t limit) const
    {
        if (lowerName == "script")
            return ScriptEndAt(m_page, from, limit);
        for (size_t p = from; (p = PastChar(p, '<', limit)) != npos;)
            if (p < limit && m_page[p] == '/' && HasTagNameAt(m_page, p + 1, limit, lowerName))
                return p - 1;  // p is past the "<"
        return npos;
    }

    void AddLinks(const CHtmlAttribute& attribute, const CLinkRule& rule)
    {
        const std::string_view inner = m_page.substr(attribute.nInnerStart, attribute.nInnerEnd - attribute.nInnerStart);
        if (rule.value == LinkValue::Url) {
            std::string decodedValue;
            const std::string_view value = DecodedValue(inner, decodedValue);
            if (!IsDataUrl(value))
                m_links.Add({static_cast<uint32_t>(attribute.nValueStart), static_cast<uint32_t>(attribute.nValueEnd),
                             static_cast<uint32_t>(m_tag.nEnd), rule.kind, rule.role, LinkForm::Attribute, {}},
                            value);
            return;
        }
        // URLs inside the value are found in its decoded text, and replaced where they
        // are written.
        const CDecodedText decoded(inner);
        const std::string_view text = decoded.Text();
        auto addInText = [&](size_t start, size_t end) {
            const std::string_view value = TrimSpace(text.substr(start, end - start));
            if (!IsDataUrl(value))
                m_links.Add({static_cast<uint32_t>(attribute.nInnerStart + decoded.RawPosition(start)),
                             static_cast<uint32_t>(attribute.nInnerStart + decoded.RawPosition(end)),
                             static_cast<uint32_t>(m_tag.nEnd), rule.kind, rule.role, LinkForm::InText, {}},
                            value);
        };
        switch (rule.value) {
        case LinkValue::Srcset:
            for (CTextRange url : SrcsetUrls(text))
                addInText(url.nStart, url.nEnd);
            break;
        case LinkValue::Refresh:
            if (std::optional<CTextRange> url = RefreshUrl(text))
                addInText(url->nStart, url->nEnd);
            break;
        case LinkValue::StyleSheet: {
            const size_t first = m_links.size();
            ScanCssInto(text, 0, m_links);
            for (size_t i = first; i < m_links.size(); ++i) {
                m_links[i].nStart = static_cast<uint32_t>(attribute.nInnerStart + decoded.RawPosition(m_links[i].nStart));
                m_links[i].nEnd = static_cast<uint32_t>(attribute.nInnerStart + decoded.RawPosition(m_links[i].nEnd));
                m_links[i].nTagEnd = static_cast<uint32_t>(m_tag.nEnd);
            }
            break;
        }
        case LinkValue::Url:
            break;
        }
    }

    std::string_view m_page;
    CFoundLinks m_links;
    CHtmlTag m_tag;
};

}  // namespace

CFoundLinks ScanHtml(std::string_view page)
{
    return CHtmlScan(page).Run();
}
