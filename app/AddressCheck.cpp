/*
 * Sorts one line of the address box as blank, web or bad. The worker's form of the address decides
 * whether the line is blank and whether it parses, while the trimmed text as typed decides whether
 * a scheme was given and, if not, whether its colons are ports.
 */
#include "AddressCheck.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "Address.h"
#include "ParamRecord.h"
#include "StartAddress.h"

namespace {

// `start` in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view start)
{
    return text.size() >= start.size() &&
           std::equal(start.begin(), start.end(), text.begin(),
                      [](char lower, char c) { return std::tolower(static_cast<unsigned char>(c)) == lower; });
}

// In "server[:port]/path": every ":" of the server part is followed by a digit.
bool ColonsArePorts(std::string_view line)
{
    // The server part ends at the first '/', or is the whole line: in "host:8080/a:b" only
    // "host:8080" is checked, and it passes.
    const std::string_view server = line.substr(0, line.find('/'));
    for (size_t colon = server.find(':'); colon != std::string_view::npos; colon = server.find(':', colon + 1))
        if (colon + 1 >= server.size() || !std::isdigit(static_cast<unsigned char>(server[colon + 1])))
            return false;
    return true;
}

}  // namespace

AddressLine CheckAddressLine(std::string_view line)
{
    const std::string address = StartAddress(line);
    if (address.empty())
        return AddressLine::Blank;
    const std::string typed = Trim(line);
    const bool bScheme = StartsWithNoCase(typed, "http://") || StartsWithNoCase(typed, "https://");
    // Only lines typed without a scheme get the port check: "mailto:a@b" fails it, since 'a'
    // follows its colon.
    if (!bScheme && !ColonsArePorts(typed))
        return AddressLine::Bad;
    return CAddress::Parse(address) ? AddressLine::Web : AddressLine::Bad;
}
