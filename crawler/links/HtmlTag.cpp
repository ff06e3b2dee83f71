/*
 * Reads one HTML tag as a tokenizer does. A table of character roles decides where the tag name,
 * attribute names and unquoted values end. ReadTag walks the tag and hands each value after "=" to
 * ReadValue. Names are views of the page and positions are offsets into it. Only attributes that
 * the keep filter accepts are stored. HasTagNameAt tests for a tag name at a position, which is
 * how an end tag is recognised.
 */
#include "HtmlTag.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "AsciiText.h"

namespace {

// What each character does in a tag, looked up rather than compared: tags are most of
// the scanned text.
enum : uint8_t {
    kSpace = 1,
    kBetweenAttributes = 2,  // white space, and "/" as the tokenizer skips it there
    kEndsTagName = 4,
    kEndsAttributeName = 8,
    kEndsUnquotedValue = 16,
};

// Each of the five white-space characters has every role. "/" ends names but not an unquoted
// value, so a=x/y keeps "x/y". "=" ends only an attribute name.
constexpr std::array<uint8_t, 256> kRoles = [] {
    std::array<uint8_t, 256> roles{};
    for (char c : std::string_view(" \t\n\r\f"))
        roles[static_cast<unsigned char>(c)] =
            kSpace | kBetweenAttributes | kEndsTagName | kEndsAttributeName | kEndsUnquotedValue;
    roles['/'] = kBetweenAttributes | kEndsTagName | kEndsAttributeName;
    roles['>'] = kEndsTagName | kEndsAttributeName | kEndsUnquotedValue;
    roles['='] = kEndsAttributeName;
    return roles;
}();

bool Is(char c, uint8_t role)
{
    return (kRoles[static_cast<unsigned char>(c)] & role) != 0;
}

// The value that follows "=" from p on; false when the text ends first.
bool ReadValue(std::string_view page, size_t p, size_t limit, CHtmlAttribute& attribute)
{
    while (p < limit && Is(page[p], kSpace))
        ++p;
    // "=" is the last character before limit: the caller drops the whole tag.
    if (p == limit)
        return false;
    attribute.bHasValue = true;
    attribute.nValueStart = p;
    const char quote = page[p];
    if (quote == '"' || quote == '\'') {
        // The closing quote must stand before limit; a ">" inside the quotes does not end the tag.
        const void* close = std::memchr(page.data() + p + 1, quote, limit - p - 1);
        if (close == nullptr)
            return false;
        attribute.nInnerStart = p + 1;
        attribute.nInnerEnd = static_cast<size_t>(static_cast<const char*>(close) - page.data());
        attribute.nValueEnd = attribute.nInnerEnd + 1;
        return true;
    }
    // Empty when ">" follows "=" at once.
    attribute.nInnerStart = p;
    while (p < limit && !Is(page[p], kEndsUnquotedValue))
        ++p;
    attribute.nInnerEnd = attribute.nValueEnd = p;
    return true;
}

}  // namespace

const CHtmlAttribute* CHtmlTag::Find(std::string_view lowerName) const
{
    for (const CHtmlAttribute& attribute : attributes)
        if (EqualsNoCase(attribute.name, lowerName))
            return &attribute;
    return nullptr;
}

bool ReadTag(std::string_view page, size_t at, size_t limit, bool (*keep)(std::string_view name), CHtmlTag& tag)
{
    tag.attributes.clear();
    if (std::memchr(page.data() + at, '>', limit - at) == nullptr)
        return false;  // no ">" to end it: not worth reading
    size_t p = at + 1;
    tag.bEndTag = page[p] == '/';
    if (tag.bEndTag)
        ++p;
    const size_t nameStart = p;
    // The name stops at white space, "/" or ">", so "<br/>" is named "br".
    while (p < limit && !Is(page[p], kEndsTagName))
        ++p;
    tag.name = page.substr(nameStart, p - nameStart);

    for (;;) {
        // "/" is skipped like a space, so "<img/src=x>" yields an attribute src.
        while (p < limit && Is(page[p], kBetweenAttributes))
            ++p;
        if (p == limit)
            return false;
        if (page[p] == '>') {
            tag.nEnd = p;
            return true;
        }
        CHtmlAttribute attribute;
        const size_t attributeStart = p++;  // a name may begin with "="
        while (p < limit && !Is(page[p], kEndsAttributeName))
            ++p;
        attribute.name = page.substr(attributeStart, p - attributeStart);
        while (p < limit && Is(page[p], kSpace))
            ++p;
        if (p < limit && page[p] == '=') {
            if (!ReadValue(page, p + 1, limit, attribute))
                return false;
            // After a quoted value p is just past the closing quote, so the next attribute may
            // follow with no space, as in a="1"b="2".
            p = attribute.nValueEnd;
        }
        // The filter comes after parsing, so a skipped attribute is still stepped over; one
        // written without "=" is kept with bHasValue false.
        if (keep(attribute.name))
            tag.attributes.push_back(attribute);
    }
}

bool HasTagNameAt(std::string_view page, size_t at, size_t limit, std::string_view lowerName)
{
    const size_t end = at + lowerName.size();
    // A character must follow the name before limit and must end a tag name: "</style" at the very
    // end of the text, or "</styles", does not match.
    return end < limit && EqualsNoCase(page.substr(at, lowerName.size()), lowerName) && Is(page[end], kEndsTagName);
}
