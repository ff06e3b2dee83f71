#pragma once
#include <string>
#include <string_view>

// The file calls the archive makes beyond open and close.

// Writes all of the bytes, through interruptions and short writes: 0 or the errno.
[[nodiscard]] int WriteAll(int fd, std::string_view bytes);

// A temporary file in the folder with no name, open for reading and writing (O_TMPFILE,
// or a name removed at once): a killed process leaves nothing behind. -1 with errno set
// when it cannot be made.
int OpenNamelessFile(const std::string& folder);
