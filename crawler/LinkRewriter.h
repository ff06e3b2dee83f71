#pragma once
#include <optional>
#include <string>
#include <string_view>

// The tag (from "<" to ">") with the link found at nPatternPos pointing to the local
// copy: the old value, taken from "=" to the next blank (else to ">"), becomes the
// quoted local name followed by OLDREF with the quoted address; what followed the old
// value comes after a blank, and the tag's ">" gets a blank before it. Nothing when no
// value can be delimited.
//
// A quoted value holding a blank ends at that blank, so the rest of it stays in the
// tag after OLDREF.
std::optional<std::string> RewriteLink(std::string_view tag, size_t nPatternPos, std::string_view localName,
                                       std::string_view address);
