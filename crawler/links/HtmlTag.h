#pragma once
#include <string_view>
#include <vector>

// One tag of a page as an HTML tokenizer reads it. Positions are those of the page.
struct CHtmlAttribute {
    std::string_view name;    // as written
    bool bHasValue = false;   // written with "="
    size_t nValueStart = 0;   // the value as written, quotes included
    size_t nValueEnd = 0;
    size_t nInnerStart = 0;   // the value without its quotes
    size_t nInnerEnd = 0;
};

struct CHtmlTag {
    std::string_view name;  // as written, without "<" or "/"
    bool bEndTag = false;
    size_t nEnd = 0;        // where its ">" stands
    std::vector<CHtmlAttribute> attributes;

    // The first attribute of that name (given in lower case), if any.
    const CHtmlAttribute* Find(std::string_view lowerName) const;
};

// Reads the start or end tag whose "<" stands at page[at] (a letter, or "/" and a letter,
// follows it). The tag ends at the first ">" outside a quoted attribute value; an
// unquoted value ends at white space or ">". False when it does not end before `limit`.
// Only the attributes whose name `keep` accepts are listed: a tag of a million
// attributes costs no memory unless they matter. `tag` is reused from tag to tag, so
// that its list keeps its room.
bool ReadTag(std::string_view page, size_t at, size_t limit, bool (*keep)(std::string_view name), CHtmlTag& tag);

// True when the tag name lowerName (any case) stands at page[at], followed by white
// space, "/" or ">" before limit: how raw content ("</script>") is seen to end.
bool HasTagNameAt(std::string_view page, size_t at, size_t limit, std::string_view lowerName);
