// The page scanner from any text: it finds exactly the links of the plainly written
// reference scanner, in order, with their places, values, kinds and roles; the links
// lie inside the text; a rewrite keeps the visible text and writes each local name
// where it says.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FoundLinkText.h"
#include "LinkScanner.h"
#include "ReferenceScanner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    const CFoundLinks links = ScanHtml(page);
    if (DescribeLinks(page, links) != DescribeLinks(page, ReferenceScanHtml(page)))
        std::abort();

    std::vector<std::optional<CLinkEdit>> edits;
    for (size_t i = 0; i < links.size(); ++i) {
        if (links[i].nStart > links[i].nEnd || links[i].nEnd > page.size())
            std::abort();
        if (i % 3 != 2)
            edits.push_back(CLinkEdit{"local" + std::to_string(i) + ".htm", "http://h/a?b=\"c\"&d"});
        else
            edits.emplace_back();
    }
    std::vector<CPlacedName> placed;
    const std::string rewritten = RewriteLinks(page, links, edits, placed);
    if (VisibleText(rewritten) != VisibleText(page))
        std::abort();
    for (size_t i = 0; i < links.size(); ++i)
        if (edits[i] && std::string_view(rewritten).substr(placed[i].nStart, placed[i].nLength) != edits[i]->strLocal)
            std::abort();
    return 0;
}
