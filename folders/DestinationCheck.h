#pragma once
#include <optional>
#include <string>
#include <string_view>

// Why no capture can be written into the folder, or nothing when one can: the folder
// exists and can be written, or it does not exist yet and its nearest existing parent
// is a folder in which it can be made. Nothing is created or changed. The reason reads
// after the folder's name, e.g. "it is a file, not a folder".
std::optional<std::string> DestinationProblem(std::string_view folder);
