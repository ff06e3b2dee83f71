#pragma once
#include <optional>
#include <string_view>

#include "HtmlTag.h"
#include "LinkScanner.h"

// Which attributes of which tags are links, and what they ask of the crawl.

// What the attribute's value holds.
enum class LinkValue : uint8_t {
    Url,         // a URL: the whole value
    Srcset,      // image candidates, a URL in each
    Refresh,     // "N; url=..."
    StyleSheet,  // declarations, read as a style sheet
};

struct CLinkRule {
    LinkValue value;
    LinkRole role;
    LinkKind kind;
};

// True for the names (any case) of the attributes that may be links or decide one
// (rel, http-equiv): the only attributes LinkRuleOf needs to see.
bool MattersForLinks(std::string_view attribute);

// The link that the attribute (name in any case) of a start tag of the page is, if any.
// Other attributes of the tag may decide: <link> by its rel, <meta> by its http-equiv.
std::optional<CLinkRule> LinkRuleOf(std::string_view page, const CHtmlTag& tag, std::string_view attribute);
