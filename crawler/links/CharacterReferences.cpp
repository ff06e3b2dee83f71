/*
 * Decodes HTML character references and, for CDecodedText, records where each one stands in both
 * texts. Decode walks from one "&" to the next; ReferenceAt sends "&#" to the numeric reader and
 * other text to the named one, which looks names up by packed key in a table sorted on first use.
 * A callback reports each reference written: DecodeCharacterReferences ignores it, while
 * CDecodedText keeps the ranges that RawPosition walks with a cursor kept between calls.
 */
#include "CharacterReferences.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "AsciiText.h"
#include "Utf8.h"

namespace {

struct CNamedReference {
    std::string_view name;
    char32_t code;
    bool bWithoutSemicolon;  // browsers also read it without ";"
};

// U+00A0 to U+00FF in order.
constexpr std::array<std::string_view, 96> kLatin1Names = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

// Names outside U+00A0 to U+00FF; of these, only amp, lt, gt, quot, their upper-case forms, COPY
// and REG decode without ";".
constexpr CNamedReference kOtherNames[] = {
    {"amp", '&', true},       {"lt", '<', true},         {"gt", '>', true},         {"quot", '"', true},
    {"AMP", '&', true},       {"LT", '<', true},         {"GT", '>', true},         {"QUOT", '"', true},
    {"COPY", 0xA9, true},     {"REG", 0xAE, true},       {"apos", '\'', false},     {"ndash", 0x2013, false},
    {"mdash", 0x2014, false}, {"lsquo", 0x2018, false},  {"rsquo", 0x2019, false},  {"ldquo", 0x201C, false},
    {"rdquo", 0x201D, false}, {"bull", 0x2022, false},   {"hellip", 0x2026, false}, {"euro", 0x20AC, false},
    {"trade", 0x2122, false},
};

constexpr size_t kLongestName = 6;

// A name of up to eight characters as one number, so that finding it costs a few
// integer comparisons.
uint64_t NameKey(std::string_view name)
{
    // Each byte shifts in from the right, so two names of up to eight letters and digits share a
    // key only when equal: "lt" gives 0x6C74.
    uint64_t key = 0;
    for (char c : name)
        key = key << 8 | static_cast<unsigned char>(c);
    return key;
}

struct CKeyedReference {
    uint64_t key;
    CNamedReference reference;
};

const CNamedReference* FindNamed(std::string_view name)
{
    // Built once, on the first call, from both tables and sorted by key for lower_bound; no key
    // repeats, as every name differs.
    static const std::vector<CKeyedReference> sorted = [] {
        std::vector<CKeyedReference> names;
        for (const CNamedReference& other : kOtherNames)
            names.push_back({NameKey(other.name), other});
        for (size_t i = 0; i < kLatin1Names.size(); ++i)
            names.push_back({NameKey(kLatin1Names[i]), {kLatin1Names[i], static_cast<char32_t>(0xA0 + i), true}});
        std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
        return names;
    }();
    if (name.empty() || name.size() > kLongestName)
        return nullptr;
    const uint64_t key = NameKey(name);
    auto found = std::lower_bound(sorted.begin(), sorted.end(), key,
                                  [](const CKeyedReference& entry, uint64_t wanted) { return entry.key < wanted; });
    return found != sorted.end() && found->key == key ? &found->reference : nullptr;
}

bool IsAsciiAlphanumeric(char c)
{
    return IsAsciiLetter(c) || IsAsciiDigit(c);
}

// "&#45;", "&#x2D;": the length taken from raw[at] on (0 when no digit follows).
size_t NumericReferenceAt(std::string_view raw, size_t at, char32_t& code)
{
    // p starts past "&#"; for "&#x41;" it reaches "4", reads 0x41 and takes the ";", giving length
    // 6.
    size_t p = at + 2;
    const bool bHex = p < raw.size() && (raw[p] == 'x' || raw[p] == 'X');
    if (bHex)
        ++p;
    const size_t digits = p;
    char32_t value = 0;
    // Digits are read only while the base allows them; with the cap below, a long run of digits
    // cannot overflow value.
    for (; p < raw.size() && (bHex ? IsHexDigit(raw[p]) : IsAsciiDigit(raw[p])); ++p) {
        const char c = AsciiLower(raw[p]);
        const char32_t digit = IsAsciiDigit(c) ? static_cast<char32_t>(c - '0') : static_cast<char32_t>(c - 'a' + 10);
        // Past U+10FFFF the value no longer matters: it becomes U+FFFD.
        value = std::min<char32_t>(value * (bHex ? 16 : 10) + digit, 0x110000);
    }
    // "&#" or "&#x" with no digit after it is no reference, and its "&" stays as written.
    if (p == digits)
        return 0;
    if (p < raw.size() && raw[p] == ';')
        ++p;
    code = value;
    return p - at;
}

size_t NamedReferenceAt(std::string_view raw, size_t at, char32_t& code)
{
    const size_t from = at + 1;
    size_t end = from;
    // Letters and digits are read up to one past kLongestName, so a longer word is rejected whole
    // instead of matching its first six characters.
    while (end < raw.size() && end - from <= kLongestName && IsAsciiAlphanumeric(raw[end]))
        ++end;
    // The whole run must be a name: "&copyx" finds nothing and stays as written.
    const CNamedReference* named = FindNamed(raw.substr(from, end - from));
    if (named == nullptr)
        return 0;
    code = named->code;
    if (end < raw.size() && raw[end] == ';')
        return end + 1 - at;
    // Without ";", only names marked bWithoutSemicolon decode, and an "=" after the name keeps it
    // as written; "&apos" without ";" stays too.
    if (named->bWithoutSemicolon && (end == raw.size() || raw[end] != '='))
        return end - at;  // a letter or digit after it made the name longer, and unknown
    return 0;
}

// The reference whose "&" stands at raw[at]: its length (0 when it is none) and code.
size_t ReferenceAt(std::string_view raw, size_t at, char32_t& code)
{
    if (at + 1 < raw.size() && raw[at + 1] == '#')
        return NumericReferenceAt(raw, at, code);
    return NamedReferenceAt(raw, at, code);
}

// Decodes raw into out; calls found(decodedStart, rawStart, rawEnd) after each
// reference it writes.
template <class Found>
void Decode(std::string_view raw, std::string& out, Found found)
{
    out.reserve(raw.size());  // a reference is never shorter than what it stands for
    size_t copied = 0;
    for (size_t at = raw.find('&'); at != std::string_view::npos; at = raw.find('&', at)) {
        char32_t code = 0;
        const size_t length = ReferenceAt(raw, at, code);
        if (length == 0) {
            ++at;
            continue;
        }
        out.append(raw.substr(copied, at - copied));
        const size_t decoded = out.size();
        AppendUtf8(out, code);
        found(decoded, at, at + length);
        at += length;
        copied = at;
    }
    out.append(raw.substr(copied));
}

}  // namespace

std::string DecodeCharacterReferences(std::string_view raw)
{
    std::string decoded;
    if (raw.find('&') == std::string_view::npos)
        decoded = raw;
    else
        Decode(raw, decoded, [](size_t, size_t, size_t) {});
    return decoded;
}

CDecodedText::CDecodedText(std::string_view raw) : m_raw(raw)
{
    if (raw.find('&') == std::string_view::npos)
        return;
    m_references.reserve(static_cast<size_t>(std::count(raw.begin(), raw.end(), '&')));
    Decode(raw, m_decoded, [this](size_t decoded, size_t rawStart, size_t rawEnd) {
        // The decoded range runs from the start handed in to the end of what AppendUtf8 has just
        // written.
        m_references.push_back({decoded, m_decoded.size(), rawStart, rawEnd});
    });
    // No reference was found, so the decoded copy equals raw; dropping it makes Text() view raw.
    if (m_references.empty())
        m_decoded.clear();
}

// A position below the start of the last cached reference rewinds the cursor to the first
// reference; otherwise it only moves forward.
size_t CDecodedText::RawPosition(size_t at) const
{
    // m_next becomes the first reference that begins past `at`.
    if (m_next > 0 && m_references[m_next - 1].nDecoded > at)
        m_next = 0;
    while (m_next < m_references.size() && m_references[m_next].nDecoded <= at)
        ++m_next;
    if (m_next == 0)
        return at;
    const CReference& reference = m_references[m_next - 1];
    // Inside a reference every byte maps to its "&"; past it, the distance from its decoded end is
    // added to its raw end. For raw "a&amp;b", decoded "a&b", position 2 gives 6 and position 3
    // gives 7.
    return at < reference.nDecodedEnd ? reference.nRaw : reference.nRawEnd + (at - reference.nDecodedEnd);
}
