#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

// A search for a pattern (letters compared without regard to case) whose start only
// moves forward through a text that does not change: the last answer is reused while
// the start has not passed it, so a run of searches costs one pass over the text.
// The pattern must hold a character that is not a letter.
class CForwardSearch {
public:
    explicit CForwardSearch(std::string_view pattern);
    size_t Find(std::string_view text, size_t from);
    void Forget() { m_from = std::string_view::npos; }

private:
    std::string_view m_pattern;
    size_t m_anchor;  // a character of the pattern that is not a letter
    size_t m_from = std::string_view::npos;
    size_t m_at = std::string_view::npos;
};

// Every place of a pattern in a text that does not change, found in one pass, with a
// cursor for starts that mostly move forward.
class CPlaces {
public:
    void Add(size_t at) { m_at.push_back(at); }
    size_t Find(size_t from);

private:
    std::vector<size_t> m_at;
    size_t m_next = 0;
};

// The page text while the scan rewrites it, in the scan's own positions. It is kept as
// three stretches: the text already passed (final), the rest of the last rewritten
// tag not yet passed, and the original page from some point on. Positions before the
// passed mark are never read again, so a rewrite is a splice at the mark and the text
// is built once.
//
// The rest of a rewritten tag holds no ">" and the original stretch then begins with
// the tag's ">": no pattern searched here holds ">", so none can straddle the two.
class CScanText {
public:
    enum Pattern { kOpen, kClose, kScriptEnd, kEquals, kAttribute1 };  // kAttribute1 + kind - 1
    static constexpr size_t kPatternCount = kAttribute1 + 8;

    explicit CScanText(std::string_view page);

    // First occurrence of a pattern at or after pos; npos if none.
    size_t Find(size_t nPattern, size_t pos);
    char At(size_t pos) const;
    std::string Substr(size_t from, size_t to) const;

    // Everything before pos becomes final.
    void PassTo(size_t pos);
    // Replaces the text from the passed mark up to `to`.
    void Splice(size_t to, std::string text);
    // The whole text as it now stands.
    std::string Take();

private:
    size_t PendingSize() const { return m_pending.size() - m_pendingFrom; }

    std::string_view m_page;
    size_t m_pageFrom = 0;  // where the original stretch begins in m_page
    std::string m_pending;
    size_t m_pendingFrom = 0;
    std::string m_passed;
    std::vector<CForwardSearch> m_inPending;
    std::vector<CForwardSearch> m_inPage;  // "<", ">" and "</SCRIPT"
    std::vector<CPlaces> m_equalsInPage;   // "=" and the attribute patterns
};

// The patterns of CScanText, kAttribute1 onwards in the order of the attribute kinds.
extern const std::array<std::string_view, CScanText::kPatternCount> kScanPatterns;
