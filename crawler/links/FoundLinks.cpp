/*
 * Records each found link, keeping its value as a view of the scanned text or of a stored copy.
 */
#include <functional>

#include "LinkScanner.h"

void CFoundLinks::Add(CFoundLink link, std::string_view value)
{
    // std::less gives a total order even between pointers into different buffers.
    const std::less<const char*> before;
    const bool bInText = !before(value.data(), m_text.data()) &&
                         !before(m_text.data() + m_text.size(), value.data() + value.size());
    link.value = bInText ? value : std::string_view(m_copies.emplace_back(value));
    m_links.push_back(link);
}
