/*
 * Reads one HTML tag where it stands. ReadTag walks from the "<" toward the first ">" before a
 * limit, recording the tag name and each attribute with the offsets of its value, both with and
 * without quotes. CHtmlTag::Find then picks an attribute by name.
 */
#include "HtmlTag.h"

#include <cstring>

#include "AsciiText.h"

namespace {

bool EndsName(char c)
{
    return IsSpace(c) || c == '/' || c == '>';
}

}  // namespace

const CHtmlAttribute* CHtmlTag::Find(std::string_view lowerName) const
{
    // Of duplicate attributes the first one wins.
    for (const CHtmlAttribute& attribute : attributes)
        if (EqualsNoCase(attribute.name, lowerName))
            return &attribute;
    return nullptr;
}

// at must be the "<". The result is false when the limit comes before the ">", a closing quote or
// a value. For <a href="x"> at 0 the name is "a", "href" gets nValueStart 8 (the quote), inner [9,
// 10) and nValueEnd 11, and nEnd is 11.
bool ReadTag(std::string_view page, size_t at, size_t limit, CHtmlTag& tag)
{
    tag.attributes.clear();
    size_t p = at + 1;
    tag.bEndTag = page[p] == '/';
    if (tag.bEndTag)
        ++p;
    const size_t nameStart = p;
    while (p < limit && !EndsName(page[p]))
        ++p;
    tag.name = page.substr(nameStart, p - nameStart);

    for (;;) {
        // Between attributes a "/" counts as white space.
        while (p < limit && (IsSpace(page[p]) || page[p] == '/'))
            ++p;
        if (p == limit)
            return false;
        if (page[p] == '>') {
            tag.nEnd = p;
            return true;
        }
        CHtmlAttribute& attribute = tag.attributes.emplace_back();
        const size_t attributeStart = p++;  // a name may begin with "="
        while (p < limit && !EndsName(page[p]) && page[p] != '=')
            ++p;
        attribute.name = page.substr(attributeStart, p - attributeStart);
        while (p < limit && IsSpace(page[p]))
            ++p;
        // An attribute without "=" gets no value. The white space after its name is already
        // passed, so "a = b" still pairs.
        if (p == limit || page[p] != '=')
            continue;
        attribute.bHasValue = true;
        ++p;
        while (p < limit && IsSpace(page[p]))
            ++p;
        if (p == limit)
            return false;
        attribute.nValueStart = p;
        const char quote = page[p];
        if (quote == '"' || quote == '\'') {
            // A ">" inside the quotes does not end the tag, because the search jumps straight to
            // the matching quote.
            const void* close = std::memchr(page.data() + p + 1, quote, limit - p - 1);
            if (close == nullptr)
                return false;
            attribute.nInnerStart = p + 1;
            p = static_cast<size_t>(static_cast<const char*>(close) - page.data());
            attribute.nInnerEnd = p++;
        } else {
            // Empty when ">" follows "=" at once.
            attribute.nInnerStart = p;
            while (p < limit && !IsSpace(page[p]) && page[p] != '>')
                ++p;
            attribute.nInnerEnd = p;
        }
        attribute.nValueEnd = p;
    }
}
