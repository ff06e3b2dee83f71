// The shortcut reader and the bookmark items from any text: an address found holds no
// CR LF and is part of the text; an address without CR LF, written to a shortcut, reads
// back (with "http://" in front when it had none); an item splits back into the name
// and the address it was made of.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "Shortcut.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::optional<std::string> address = ShortcutAddress(text.substr(0, kShortcutReadLimit));
    if (address && (address->find("\r\n") != std::string::npos || text.find(*address) == std::string_view::npos))
        std::abort();

    if (text.find("\r\n") == std::string_view::npos) {
        const std::string written = text.find("http://") == std::string_view::npos ? "http://" + std::string(text)
                                                                                   : std::string(text);
        if (ShortcutAddress(ShortcutText(text)) != written)
            std::abort();
    }

    // The name runs to the first NUL, the address is the rest.
    const size_t nul = text.find('\0');
    const std::string_view name = text.substr(0, nul);
    const std::string_view rest = nul == std::string_view::npos ? std::string_view() : text.substr(nul + 1);
    if (!name.empty() && name.find(kBookmarkSeparator) == std::string_view::npos) {
        const std::optional<BookmarkParts> parts = SplitBookmarkItem(BookmarkItem(name, rest));
        if (!parts || parts->name != name || parts->address != rest)
            std::abort();
    }
    return 0;
}
