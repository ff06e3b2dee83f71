#pragma once
#include <string_view>

// What a line of the address box gives the capture. A line is taken as the worker
// takes it (StartAddress: trimmed, "http://" put in front when it names no scheme) and
// is Bad when the address parser refuses that, or when, typed without "http://" or
// "https://", its server part holds a ":" that is not a port's: "htp:/x", "ftp://x/"
// and "mailto:a@b" would otherwise be fetched from a server named "htp", "ftp" or "b".
enum class AddressLine { Blank, Web, Bad };
AddressLine CheckAddressLine(std::string_view line);
