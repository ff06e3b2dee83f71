#pragma once
#include <string>
#include <string_view>

// Small text rules of the crawl. Comparisons without regard to case fold ASCII letters
// only, as addresses and HTML names are ASCII.

char UpperCase(char c);
std::string UpperCase(std::string_view text);

// Where needle first occurs in text at or after `from`, compared without regard to
// case; npos if nowhere.
size_t FindNoCase(std::string_view text, std::string_view needle, size_t from = 0);

// What follows the last "/", or the whole text when it has none.
std::string LastComponent(std::string_view text);

// Removes one c at the end of the text, if it ends with one.
void StripTrailing(std::string& text, char c);
