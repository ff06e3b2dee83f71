/*
 * Encodes bytes as padded base64: each full three bytes become four digits, and one or two
 * trailing bytes become two or three digits plus '=' padding.
 */
#include "Base64.h"

#include <cstdint>

std::string Base64(std::string_view bytes)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Four characters per started group of three bytes: 5 bytes reserve (5 + 2) / 3 * 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Casting through unsigned char keeps bytes above 0x7F from sign-extending into the high
        // bits.
        const uint32_t n = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                           static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        text += {kDigits[n >> 18], kDigits[(n >> 12) & 63], kDigits[(n >> 6) & 63], kDigits[n & 63]};
    }
    if (const size_t nLeft = bytes.size() - i; nLeft > 0) {
        uint32_t n = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (nLeft == 2)
            n |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        text += {kDigits[n >> 18], kDigits[(n >> 12) & 63], nLeft == 2 ? kDigits[(n >> 6) & 63] : '=', '='};
    }
    return text;
}
