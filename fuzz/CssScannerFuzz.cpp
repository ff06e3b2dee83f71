// The style-sheet scanner from any text: it finds exactly the links of the plainly
// written reference, in order, with their places and values, inside the text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "FoundLinkText.h"
#include "LinkScanner.h"
#include "ReferenceScanner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view sheet(reinterpret_cast<const char*>(data), size);
    const auto links = ScanCss(sheet);
    for (const CFoundLink& link : links)
        if (link.nStart > link.nEnd || link.nEnd > sheet.size())
            std::abort();
    if (DescribeLinks(sheet, links) != DescribeLinks(sheet, ReferenceScanCss(sheet)))
        std::abort();
    return 0;
}
