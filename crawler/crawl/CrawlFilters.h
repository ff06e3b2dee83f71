#pragma once
#include <optional>
#include <string>
#include <string_view>

// The filters that decide what is saved or fetched.

// True for a name that is not a page, for a token text that is blank, and for a page
// whose content holds one of the tokens (split at CR and LF) without regard to case.
bool PassesTokenFilter(std::string_view tokens, std::string_view localName, std::string_view content);

// The first line of the programmed-forms list that contains the address.
std::optional<std::string> FindProgrammedForm(std::string_view programList, std::string_view address);
