#include "StartAddress.h"

#include <algorithm>
#include <cctype>

#include "ParamRecord.h"

std::string StartAddress(std::string_view line)
{
    std::string address = Trim(line.substr(0, kLineBufferSize));
    if (address.empty())
        return address;
    std::string upper = address;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (upper.find("HTTP://") == std::string::npos && upper.find("HTTPS://") == std::string::npos)
        address.insert(0, "http://");
    return address;
}
