#include "HtmlLinkRules.h"

#include <array>

#include "AsciiText.h"
#include "CharacterReferences.h"

namespace {

// The rel values of a <link> that the page needs to show (or loads ahead for it).
constexpr std::array<std::string_view, 9> kRequisiteRels = {
    "stylesheet", "icon",     "apple-touch-icon", "apple-touch-icon-precomposed", "mask-icon",
    "preload",    "modulepreload", "prefetch",    "manifest",
};

// Every attribute name LinkRuleOf reads, "rel" and "http-equiv" included.
constexpr std::array<std::string_view, 12> kLinkAttributes = {
    "href", "xlink:href", "src", "srcset", "action", "background", "poster", "data", "content", "style",
    "rel",  "http-equiv",
};

std::string AttributeValue(std::string_view page, const CHtmlTag& tag, std::string_view lowerName)
{
    const CHtmlAttribute* attribute = tag.Find(lowerName);
    if (attribute == nullptr)
        return {};
    return DecodeCharacterReferences(page.substr(attribute->nInnerStart, attribute->nInnerEnd - attribute->nInnerStart));
}

// rel holds tokens separated by white space, in any case.
bool HasRequisiteRel(std::string_view page, const CHtmlTag& tag)
{
    const std::string rel = AttributeValue(page, tag, "rel");
    for (size_t p = 0; p < rel.size();) {
        while (p < rel.size() && IsSpace(rel[p]))
            ++p;
        const size_t start = p;
        while (p < rel.size() && !IsSpace(rel[p]))
            ++p;
        const std::string_view token = std::string_view(rel).substr(start, p - start);
        for (std::string_view requisite : kRequisiteRels)
            if (EqualsNoCase(token, requisite))
                return true;
    }
    return false;
}

bool IsRefresh(std::string_view page, const CHtmlTag& tag)
{
    return EqualsNoCase(TrimSpace(AttributeValue(page, tag, "http-equiv")), "refresh");
}

CLinkRule Url(LinkRole role, int nKind)
{
    return {LinkValue::Url, role, nKind};
}

}  // namespace

bool MattersForLinks(std::string_view attribute)
{
    if (attribute.size() < 3 || attribute.size() > 10)
        return false;  // most attributes of a page, cheaply
    for (std::string_view name : kLinkAttributes)
        if (EqualsNoCase(attribute, name))
            return true;
    return false;
}

std::optional<CLinkRule> LinkRuleOf(std::string_view page, const CHtmlTag& tag, std::string_view attribute)
{
    auto isTag = [&tag](std::string_view lowerName) { return EqualsNoCase(tag.name, lowerName); };
    if (EqualsNoCase(attribute, "href") || EqualsNoCase(attribute, "xlink:href")) {
        if (isTag("link"))
            return Url(HasRequisiteRel(page, tag) ? LinkRole::Requisite : LinkRole::Page, 2);
        if (isTag("base"))
            return Url(LinkRole::Base, 2);
        if (isTag("image"))
            return Url(LinkRole::Requisite, 4);
        if (isTag("use"))
            return Url(LinkRole::Requisite, 6);
        return Url(LinkRole::Page, 2);
    }
    if (EqualsNoCase(attribute, "src")) {
        if (isTag("frame") || isTag("iframe"))
            return Url(LinkRole::Page, 3);
        if (isTag("img") || isTag("input"))
            return Url(LinkRole::Requisite, 4);
        return Url(LinkRole::Requisite, 6);
    }
    if (EqualsNoCase(attribute, "srcset") && (isTag("img") || isTag("source")))
        return CLinkRule{LinkValue::Srcset, LinkRole::Requisite, 4};
    if (EqualsNoCase(attribute, "action"))
        return Url(LinkRole::Form, 1);
    if (EqualsNoCase(attribute, "background"))
        return Url(LinkRole::Requisite, 5);
    if (EqualsNoCase(attribute, "poster") && isTag("video"))
        return Url(LinkRole::Requisite, 4);
    if (EqualsNoCase(attribute, "data") && isTag("object"))
        return Url(LinkRole::Requisite, 6);
    if (EqualsNoCase(attribute, "content") && isTag("meta") && IsRefresh(page, tag))
        return CLinkRule{LinkValue::Refresh, LinkRole::Page, 8};
    if (EqualsNoCase(attribute, "style"))
        return CLinkRule{LinkValue::StyleSheet, LinkRole::Requisite, 9};
    return std::nullopt;
}
