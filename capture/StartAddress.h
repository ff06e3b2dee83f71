#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// The start address that a line of the address box gives: its first kLineBufferSize
// characters without surrounding white space, with "http://" in front unless it holds
// "HTTP://" or "HTTPS://" anywhere, in any case. Empty for a blank line.
std::string StartAddress(std::string_view line);
inline constexpr size_t kLineBufferSize = 5000;
