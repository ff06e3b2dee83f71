// Addresses and local names from any link value: a normalised address is its own
// normal form and holds no dot segment; the local path of any address lies inside the
// destination; the link written between two local paths leads back to the target.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Address.h"
#include "Destination.h"
#include "LocalNames.h"
#include "Robots.h"

namespace fs = std::filesystem;

namespace {

std::string PercentDecoded(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

void Check(const CAddress& address)
{
    const std::optional<CAddress> again = CAddress::Parse(address.Text());
    if (!again || again->Text() != address.Text())
        std::abort();
    const std::string_view path = address.Path();
    if (!path.starts_with('/') || path.find("/./") != std::string_view::npos ||
        path.find("/../") != std::string_view::npos || path.find("//") != std::string_view::npos)
        std::abort();

    const std::string root = "/dest";
    for (NameKind kind : {NameKind::File, NameKind::Page, NameKind::StyleSheet}) {
        const std::string local = LocalPathOf(address, kind, MaxLocalPath(root));
        const std::optional<std::string> below = PathBelow(local);
        if (!below || fs::path(root + "/" + local).lexically_normal() != fs::path(root) / *below)
            std::abort();
        // From a page elsewhere in the copy, the link text leads to the file.
        const std::string from = "other.host/a/b/page.htm";
        const std::string link = LinkText(from, local, "");
        const fs::path reached = (fs::path(root) / "other.host/a/b" / PercentDecoded(link)).lexically_normal();
        if (reached != fs::path(root + "/" + local).lexically_normal())
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view value(reinterpret_cast<const char*>(data), size);
    static const CAddress base = *CAddress::Parse("http://h:81/d/sub/page.htm?q");
    if (std::optional<CAddress> resolved = base.Resolve(value))
        Check(*resolved);
    if (std::optional<CAddress> parsed = CAddress::Parse(value))
        Check(*parsed);
    // A robots.txt of the same bytes answers for the value as a path, in bounded time.
    CRobots::Parse(value, "HTTPConnect").Allows("/" + std::string(value.substr(0, 200)));
    return 0;
}
