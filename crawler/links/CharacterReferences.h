#pragma once
#include <string>
#include <string_view>
#include <vector>

// HTML character references as browsers read them in attribute values: named ("&amp;",
// the Latin-1 names and a few more), decimal ("&#45;") and hexadecimal ("&#x2D;"),
// written out as UTF-8. A numeric reference needs no ";". A name that browsers know
// without ";" (amp, lt, gt, quot and the Latin-1 names) is decoded without it too,
// unless a letter, a digit or "=" follows: "?a=1&copy=2" stays as it is. Whatever is
// not a known reference stays as written.
std::string DecodeCharacterReferences(std::string_view raw);

// A value decoded as above that knows where each decoded byte came from, so that a URL
// found in the decoded text can be replaced in the text as written. Views `raw`.
class CDecodedText {
public:
    explicit CDecodedText(std::string_view raw);
    std::string_view Text() const { return m_references.empty() ? m_raw : std::string_view(m_decoded); }
    // Where the decoded byte at `at` begins in the raw text; Text().size() gives the
    // raw size. The bytes of one reference all give the reference's "&". Positions
    // asked in rising order cost no search.
    size_t RawPosition(size_t at) const;

private:
    // Where a reference stands in both texts; between references they run alike.
    struct CReference {
        size_t nDecoded;
        size_t nDecodedEnd;
        size_t nRaw;
        size_t nRawEnd;
    };

    std::string_view m_raw;
    std::string m_decoded;
    std::vector<CReference> m_references;  // in order; none: the text is the raw one
    mutable size_t m_next = 0;             // the first reference past the last position asked
};
