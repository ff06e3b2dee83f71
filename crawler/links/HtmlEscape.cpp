/*
 * Replaces & < > and " with entities, appending each run of other characters whole.
 */
#include "HtmlEscape.h"

std::string HtmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    AppendHtmlEscaped(out, text);
    return out;
}

void AppendHtmlEscaped(std::string& out, std::string_view text)
{
    // copied is where the text not yet appended begins: for "a<b", "a" then "&lt;" are appended in
    // the loop, and "b" after it.
    size_t copied = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        const char* entity = c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '"' ? "&quot;" : nullptr;
        if (entity == nullptr)
            continue;
        out.append(text.substr(copied, at - copied));
        out += entity;
        copied = at + 1;
    }
    out.append(text.substr(copied));
}
