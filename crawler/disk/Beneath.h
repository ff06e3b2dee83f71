#pragma once
#include <sys/types.h>

#include <string>
#include <string_view>

#include "Fd.h"

// Files and folders reached below a folder's descriptor, never through a symbolic link
// and never out of it: what a capture finds in its destination may have been planted
// there. A link on the way fails with ELOOP (the last name included), a ".." that
// would climb out with EXDEV. Linux's openat2 walks the path in one call; a kernel
// without it (ENOSYS) gets the same walk one name at a time with O_NOFOLLOW.
// Paths are relative and use "/" between names.

// `path` below the folder `dirFd`, opened with `flags` (and `mode`, with O_CREAT).
[[nodiscard]] CFd OpenBeneath(int dirFd, std::string_view path, int flags, mode_t mode = 0);

// The folder `path` below `dirFd` (an O_PATH descriptor), the folders it lacks made
// one at a time. A name on the way that is a file gives ENOTDIR, a link ELOOP: nothing
// is made through it.
[[nodiscard]] CFd MakeFoldersBeneath(int dirFd, std::string_view path);

// True when the entry `name` of the folder `dirFd` is a symbolic link.
bool IsLink(int dirFd, const std::string& name);

// Removes the entry `name` of the folder `dirFd`: a file or a link as itself, a folder
// with everything it holds. 0 when it is gone (or was never there), else the errno of
// the first thing that could not go.
[[nodiscard]] int RemoveEntry(int dirFd, const std::string& name);
