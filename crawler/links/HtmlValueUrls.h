#pragma once
#include <optional>
#include <string_view>
#include <vector>

// The URLs inside attribute values that hold more than a URL, found as browsers find
// them. Positions are those of the value given.

struct CTextRange {
    size_t nStart = 0;
    size_t nEnd = 0;
};

// The URL of every image candidate of a srcset value: candidates are separated by
// commas, a URL is a run of characters other than white space whose trailing commas
// are not part of it, and the descriptors ("2x", "480w") that follow a URL run up to
// the next comma outside parentheses. A comma inside a URL stays in it.
std::vector<CTextRange> SrcsetUrls(std::string_view srcset);

// The URL of a refresh value ("5; url='next.htm'"): after the seconds, ";" or "," and
// white space, an optional "url=" (any case, white space around "=") and an optional
// quote, up to the closing quote or the end, white space trimmed. Nothing when the value
// names no URL (a plain reload) or does not start with the seconds.
std::optional<CTextRange> RefreshUrl(std::string_view content);
