#pragma once
#include <string>
#include <string_view>

// The bytes in base64 (RFC 4648, with padding), as the DevTools protocol carries bodies.
std::string Base64(std::string_view bytes);
