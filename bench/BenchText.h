#pragma once
#include <string>
#include <string_view>

// A piece repeated until the text is at least `size` long.
inline std::string Repeat(std::string_view piece, size_t size)
{
    std::string text;
    text.reserve(size + piece.size());
    while (text.size() < size)
        text.append(piece);
    return text;
}
