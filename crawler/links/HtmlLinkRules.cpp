#include "HtmlLinkRules.h"

#include <array>

#include "AsciiText.h"
#include "CharacterReferences.h"

namespace {

// The rel values of a <link> that the page needs to show or to work (or loads ahead
// for it), whatever the type of what they name. Other relations (next, prev, index,
// search, alternate...) may name pages: the crawl tells by the name.
constexpr std::array<std::string_view, 9> kRequisiteRels = {
    "stylesheet", "icon",     "apple-touch-icon", "apple-touch-icon-precomposed", "mask-icon",
    "preload",    "modulepreload", "prefetch",    "manifest",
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

// What another attribute of the tag must say for a row to hold.
enum class Condition : uint8_t { None, RequisiteRel, RefreshMeta };

// Which attribute of which tag is a link: the first row that names the attribute (any
// case) and the tag (or any tag: "") and whose condition holds decides.
struct CRuleRow {
    std::string_view tag;
    std::string_view attribute;
    Condition condition;
    CLinkRule rule;
};

constexpr CRuleRow kRules[] = {
    {"link", "href", Condition::RequisiteRel, {LinkValue::Url, LinkRole::Requisite, LinkKind::Href}},
    {"link", "href", Condition::None, {LinkValue::Url, LinkRole::Page, LinkKind::Related}},
    {"link", "xlink:href", Condition::RequisiteRel, {LinkValue::Url, LinkRole::Requisite, LinkKind::Href}},
    {"link", "xlink:href", Condition::None, {LinkValue::Url, LinkRole::Page, LinkKind::Related}},
    {"base", "href", Condition::None, {LinkValue::Url, LinkRole::Base, LinkKind::Href}},
    {"base", "xlink:href", Condition::None, {LinkValue::Url, LinkRole::Base, LinkKind::Href}},
    {"image", "href", Condition::None, {LinkValue::Url, LinkRole::Requisite, LinkKind::Picture}},
    {"image", "xlink:href", Condition::None, {LinkValue::Url, LinkRole::Requisite, LinkKind::Picture}},
    {"use", "href", Condition::None, {LinkValue::Url, LinkRole::Requisite, LinkKind::OtherSource}},
    {"use", "xlink:href", Condition::None, {LinkValue::Url, LinkRole::Requisite, LinkKind::OtherSource}},
    {"", "href", Condition::None, {LinkValue::Url, LinkRole::Page, LinkKind::Href}},
    {"", "xlink:href", Condition::None, {LinkValue::Url, LinkRole::Page, LinkKind::Href}},
    {"frame", "src", Condition::None, {LinkValue::Url, LinkRole::Page, LinkKind::Frame}},
    {"iframe", "src", Condition::None, {LinkValue::Url, LinkRole::Page, LinkKind::Frame}},
    {"img", "src", Condition::None, {LinkValue::Url, LinkRole::Requisite, LinkKind::Picture}},
    {"input", "src", Condition::None, {LinkValue::Url, LinkRole::Requisite, LinkKind::Picture}},
    {"", "src", Condition::None, {LinkValue::Url, LinkRole::Requisite, LinkKind::OtherSource}},
    {"img", "srcset", Condition::None, {LinkValue::Srcset, LinkRole::Requisite, LinkKind::Picture}},
    {"source", "srcset", Condition::None, {LinkValue::Srcset, LinkRole::Requisite, LinkKind::Picture}},
    {"", "action", Condition::None, {LinkValue::Url, LinkRole::Form, LinkKind::FormAction}},
    {"", "background", Condition::None, {LinkValue::Url, LinkRole::Requisite, LinkKind::Background}},
    {"video", "poster", Condition::None, {LinkValue::Url, LinkRole::Requisite, LinkKind::Picture}},
    {"object", "data", Condition::None, {LinkValue::Url, LinkRole::Requisite, LinkKind::OtherSource}},
    {"meta", "content", Condition::RefreshMeta, {LinkValue::Refresh, LinkRole::Page, LinkKind::Refresh}},
    {"", "style", Condition::None, {LinkValue::StyleSheet, LinkRole::Requisite, LinkKind::StyleUrl}},
};

bool Holds(Condition condition, std::string_view page, const CHtmlTag& tag)
{
    switch (condition) {
    case Condition::None: return true;
    case Condition::RequisiteRel: return HasRequisiteRel(page, tag);
    case Condition::RefreshMeta: return IsRefresh(page, tag);
    }
    return false;
}

}  // namespace

bool MattersForLinks(std::string_view attribute)
{
    if (attribute.size() < 3 || attribute.size() > 10)
        return false;  // most attributes of a page, cheaply
    if (EqualsNoCase(attribute, "rel") || EqualsNoCase(attribute, "http-equiv"))
        return true;  // they decide what a <link> or a <meta> is
    for (const CRuleRow& row : kRules)
        if (EqualsNoCase(attribute, row.attribute))
            return true;
    return false;
}

std::optional<CLinkRule> LinkRuleOf(std::string_view page, const CHtmlTag& tag, std::string_view attribute)
{
    for (const CRuleRow& row : kRules)
        if (EqualsNoCase(attribute, row.attribute) && (row.tag.empty() || EqualsNoCase(tag.name, row.tag)) &&
            Holds(row.condition, page, tag))
            return row.rule;
    return std::nullopt;
}
