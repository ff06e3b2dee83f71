#pragma once
#include <string>
#include <string_view>

// & < > and " as entities: the text is safe inside an element or a quoted attribute.
std::string HtmlEscape(std::string_view text);
void AppendHtmlEscaped(std::string& out, std::string_view text);
