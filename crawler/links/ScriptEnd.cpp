#include "ScriptEnd.h"

#include <cstring>

#include "HtmlTag.h"

namespace {

constexpr size_t npos = std::string_view::npos;

bool IsScriptEndTagAt(std::string_view page, size_t at, size_t limit)
{
    return at + 1 < limit && page[at] == '<' && page[at + 1] == '/' && HasTagNameAt(page, at + 2, limit, "script");
}

}  // namespace

size_t ScriptEndAt(std::string_view page, size_t from, size_t limit)
{
    // Escaped: after "<!--", up to "-->" (whose dashes may be those of the "<!--").
    // Double escaped: after "<script" within an escaped part, up to "</script" (back to
    // escaped) or "-->" (which ends the escaped part too).
    enum class State { Plain, Escaped, DoubleEscaped } state = State::Plain;
    size_t dashesFrom = from;  // where a "-->" may begin
    for (size_t p = from; p < limit; ++p) {
        if (state == State::Plain) {
            const void* open = std::memchr(page.data() + p, '<', limit - p);
            if (open == nullptr)
                return npos;
            p = static_cast<size_t>(static_cast<const char*>(open) - page.data());
        }
        const char c = page[p];
        if (c == '-' && state != State::Plain && p >= dashesFrom && p + 3 <= limit && page.substr(p, 3) == "-->") {
            state = State::Plain;
            p += 2;
        } else if (c != '<') {
            continue;
        } else if (state == State::DoubleEscaped) {
            if (IsScriptEndTagAt(page, p, limit)) {
                state = State::Escaped;
                dashesFrom = p + 8;
            }
        } else if (IsScriptEndTagAt(page, p, limit)) {
            return p;
        } else if (state == State::Plain && p + 4 <= limit && page.substr(p, 4) == "<!--") {
            state = State::Escaped;
            dashesFrom = p + 2;
        } else if (state == State::Escaped && HasTagNameAt(page, p + 1, limit, "script")) {
            state = State::DoubleEscaped;
            dashesFrom = p + 7;
        }
    }
    return npos;
}
