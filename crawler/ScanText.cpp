/*
 * Holds the page text that the scanner rewrites as three stretches and answers pattern searches
 * over them in scan positions. The constructor makes one pass over the page's "=" signs and lists
 * every attribute pattern found there. For "<", ">" and "</SCRIPT" in the page, and for every
 * pattern in the rewritten stretch, it uses CForwardSearch objects. PassTo makes text final,
 * Splice replaces what follows the final text, and Take returns the whole text.
 */
#include "ScanText.h"

#include <algorithm>

namespace {

constexpr size_t npos = std::string_view::npos;

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Upper-cases only a to z in text and compares the result with the pattern, which must already be
// upper case; the caller must make sure text is at least as long as the pattern.
bool EqualNoCase(std::string_view text, std::string_view pattern)
{
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != pattern[i])
            return false;
    }
    return true;
}

}  // namespace

const std::array<std::string_view, CScanText::kPatternCount> kScanPatterns = {
    "<", ">", "</SCRIPT", "=", " ACTION=", " HREF=", "FRAME SRC=", "IMG SRC=", "GROUND=", "SRC=", "BODY BACKGROUND=", "URL=",
};

// The anchor is the pattern's first non-letter, which can only match itself, so a plain find can
// jump to candidates. In "FRAME SRC=" it is the space at index 5.
CForwardSearch::CForwardSearch(std::string_view pattern)
    : m_pattern(pattern),
      m_anchor(static_cast<size_t>(std::find_if_not(pattern.begin(), pattern.end(), IsLetter) - pattern.begin()))
{
}

size_t CForwardSearch::Find(std::string_view text, size_t from)
{
    // A search started at m_from whose first hit was m_at gives the same hit for any start between
    // the two. When there was no hit (m_at is npos), every later start also finds none.
    if (m_from != npos && from >= m_from && from <= m_at)
        return m_at;
    m_from = from;
    m_at = npos;
    const char anchor = m_pattern[m_anchor];
    if (from >= text.size())
        return m_at;
    for (size_t h = text.find(anchor, from + m_anchor); h != npos; h = text.find(anchor, h + 1)) {
        size_t start = h - m_anchor;
        if (start + m_pattern.size() <= text.size() && EqualNoCase(text.substr(start), m_pattern)) {
            m_at = start;
            break;
        }
    }
    return m_at;
}

size_t CPlaces::Find(size_t from)
{
    // The places are in ascending order. A start at or before the last place returned is found
    // again by binary search; otherwise the cursor only steps forward.
    if (m_next > 0 && m_at[m_next - 1] >= from)
        m_next = static_cast<size_t>(std::lower_bound(m_at.begin(), m_at.end(), from) - m_at.begin());
    while (m_next < m_at.size() && m_at[m_next] < from)
        ++m_next;
    return m_next < m_at.size() ? m_at[m_next] : npos;
}

CScanText::CScanText(std::string_view page) : m_page(page)
{
    m_passed.reserve(2 * page.size());
    for (std::string_view pattern : kScanPatterns)
        m_inPending.emplace_back(pattern);
    for (size_t n = 0; n < kEquals; ++n)
        m_inPage.emplace_back(kScanPatterns[n]);

    // Every attribute pattern ends with "=": one pass over the "=" signs finds them all.
    m_equalsInPage.resize(kPatternCount - kEquals);
    // Example: an "=" at index 10 gives end 11, so " HREF=" is checked at indexes 5 to 10. The
    // plain "=" pattern matches at every sign, and each list fills in ascending order, as
    // CPlaces::Find requires.
    for (size_t equals = page.find('='); equals != npos; equals = page.find('=', equals + 1)) {
        const size_t end = equals + 1;
        for (size_t n = kEquals; n < kPatternCount; ++n) {
            const std::string_view pattern = kScanPatterns[n];
            if (end >= pattern.size() && EqualNoCase(page.substr(end - pattern.size()), pattern))
                m_equalsInPage[n - kEquals].Add(end - pattern.size());
        }
    }
}

size_t CScanText::Find(size_t nPattern, size_t pos)
{
    const size_t base = m_passed.size();
    const size_t pending = PendingSize();
    // Passed text is never searched again, so an earlier start is raised to the mark. The pending
    // stretch is searched first, then the original page from m_pageFrom, and each hit is turned
    // back into a scan position.
    pos = std::max(pos, base);
    if (pos < base + pending) {
        size_t at = m_inPending[nPattern].Find(m_pending, m_pendingFrom + (pos - base));
        if (at != npos)
            return base + (at - m_pendingFrom);
        pos = base + pending;
    }
    const size_t from = m_pageFrom + (pos - base - pending);
    size_t at = nPattern < kEquals ? m_inPage[nPattern].Find(m_page, from)
                                   : m_equalsInPage[nPattern - kEquals].Find(from);
    return at == npos ? npos : base + pending + (at - m_pageFrom);
}

char CScanText::At(size_t pos) const
{
    const size_t base = m_passed.size();
    if (pos < base)
        return m_passed[pos];
    if (pos - base < PendingSize())
        return m_pending[m_pendingFrom + (pos - base)];
    size_t at = m_pageFrom + (pos - base - PendingSize());
    return at < m_page.size() ? m_page[at] : '\0';
}

std::string CScanText::Substr(size_t from, size_t to) const
{
    std::string text;
    text.reserve(to - from);
    for (size_t pos = from; pos < to;) {
        const size_t base = m_passed.size();
        if (pos < base) {
            size_t n = std::min(to, base) - pos;
            text.append(m_passed, pos, n);
            pos += n;
        } else if (pos - base < PendingSize()) {
            size_t n = std::min(to - pos, PendingSize() - (pos - base));
            text.append(m_pending, m_pendingFrom + (pos - base), n);
            pos += n;
        } else {
            size_t at = m_pageFrom + (pos - base - PendingSize());
            text.append(m_page.substr(std::min(at, m_page.size()), to - pos));
            break;
        }
    }
    return text;
}

void CScanText::PassTo(size_t pos)
{
    // Moves pos minus the passed size characters into the final stretch, taking pending text
    // before page text. A pos at or before the mark moves nothing.
    size_t n = pos > m_passed.size() ? pos - m_passed.size() : 0;
    size_t k = std::min(n, PendingSize());
    m_passed.append(m_pending, m_pendingFrom, k);
    m_pendingFrom += k;
    n -= k;
    k = std::min(n, m_page.size() - m_pageFrom);
    m_passed.append(m_page.substr(m_pageFrom, k));
    m_pageFrom += k;
}

void CScanText::Splice(size_t to, std::string text)
{
    const size_t base = m_passed.size();
    // When `to` falls inside the pending stretch, the rest of that stretch is kept after the new
    // text. Otherwise all pending text and the page up to `to` are dropped, clamped to the page's
    // end.
    if (to <= base + PendingSize())
        text.append(m_pending, m_pendingFrom + (to - base));
    else
        m_pageFrom = std::min(m_page.size(), m_pageFrom + (to - base - PendingSize()));
    m_pending = std::move(text);
    m_pendingFrom = 0;
    // The pending text has changed, so its searches lose their cached answers. The page searches
    // stay valid because the page itself is never altered.
    for (CForwardSearch& search : m_inPending)
        search.Forget();
}

std::string CScanText::Take()
{
    std::string text = std::move(m_passed);
    text.append(m_pending, m_pendingFrom);
    text.append(m_page.substr(m_pageFrom));
    return text;
}
