/*
 * Maps each LeftOut reason to the text a reader sees and to the code the error page reads, from
 * one table indexed by the enum's value.
 */
#include "LeftOut.h"

#include <array>

namespace {

struct CReasonNames {
    std::string_view text;
    std::string_view code;
};

// In the order of the enum.
constexpr std::array<CReasonNames, kLeftOutReasons> kNames = {{
    {"", ""},
    {"not found", "notfound"},
    {"no answer", "noanswer"},
    {"redirect leads nowhere", "redirect"},
    {"outside the site", "outside"},
    {"beyond the level limit", "level"},
    {"files limit reached", "files"},
    {"time limit reached", "time"},
    {"capture stopped", "stopped"},
    {"larger than the size limit", "size"},
    {"type not captured", "type"},
    {"robots.txt", "robots"},
    {"token filter", "tokens"},
    {"too many links on its page", "links"},
    {"not saved on the disk", "disk"},
}};

}  // namespace

std::string_view LeftOutText(LeftOut why)
{
    return kNames[static_cast<size_t>(why)].text;
}

std::string LeftOutCode(LeftOut why, int nStatus)
{
    // For NotFound, a three-digit status takes the code's place. 404 gives "404", while a status
    // of 0 gives "notfound".
    if (why == LeftOut::NotFound && nStatus >= 100 && nStatus <= 999)
        return std::to_string(nStatus);
    return std::string(kNames[static_cast<size_t>(why)].code);
}
