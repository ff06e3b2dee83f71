#pragma once
#include <string>
#include <string_view>

// The folder operations the whole program shares. Failures show only in the flags,
// which callers are free to ignore.
class CDirTools {
public:
    virtual ~CDirTools() = default;

    // Creates every folder along the path, the last component included. True when it
    // created no folder at all (all existed, or none could be made).
    bool MakeDirs(std::string_view path);

    // Copies srcFolder/srcName to dstFolder/dstName, replacing the target, after
    // creating the target folder. True when the copy succeeded.
    bool CopyInto(std::string_view srcFolder, std::string_view srcName, std::string_view dstFolder,
                  std::string_view dstName);
};
