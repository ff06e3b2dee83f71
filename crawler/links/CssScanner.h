#pragma once
#include <string_view>
#include <vector>

#include "LinkScanner.h"

// The style-sheet scanner as the HTML scanner uses it for <style> blocks and style="".

// Appends every url() and @import link of the sheet to links, in order, its positions
// moved by `offset` (where the sheet begins in the scanned text).
void ScanCssInto(std::string_view sheet, size_t offset, CFoundLinks& links);

// A data: URL carries its content: nothing to fetch or rewrite. url is already trimmed.
bool IsDataUrl(std::string_view url);
