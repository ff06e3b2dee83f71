#pragma once
#include <string>
#include <string_view>

// Writes the content to a new temporary file beside the target, then renames it into
// place: a write cut off half-way (a full disk, the end of the program) leaves the old
// file, or none, never a half file. False when the file could not be written.
bool WriteWholeFile(const std::string& path, std::string_view content);
