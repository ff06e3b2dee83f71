#pragma once
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

// A new folder under the system's temporary folder, removed whole at the end.
// Tests run in parallel under ctest -j8, so each needs a folder no other test can share.
class CTempFolder {
public:
    // strPrefix: the start of the folder's name, e.g. "trawlex-store-".
    explicit CTempFolder(const std::string& strPrefix)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (strPrefix + "XXXXXX")).string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed for " + pattern);
        m_path = pattern;
    }
    ~CTempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};
