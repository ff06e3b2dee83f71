#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "LinkScanner.h"

// The link scanners' rules written out as plainly as they read: the HTML tokenizer's
// states one character at a time, the tables as rows, srcset, refresh and CSS token by
// token. Slow; the reference for the differential tests of ScanHtml and ScanCss.
CFoundLinks ReferenceScanHtml(std::string_view page);
CFoundLinks ReferenceScanCss(std::string_view sheet);

// What a reader sees of a page: the text outside tags, comments, scripts and style
// blocks (the text of <textarea> and <title> included), as the reference tokenizer
// reads it.
std::string VisibleText(std::string_view page);
