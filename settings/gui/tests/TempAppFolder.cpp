/*
 * Resolves names inside the test's application folder and reads and writes whole files in binary
 * mode, so CR LF line ends pass unchanged.
 */
#include "TempAppFolder.h"

#include <filesystem>
#include <fstream>
#include <sstream>

std::string TempAppFolder::Path() const
{
    return m_dir.path().toStdString();
}

std::string TempAppFolder::PathOf(const std::string& name) const
{
    return Path() + "/" + name;
}

std::string TempAppFolder::Read(const std::string& name) const
{
    std::ifstream in(PathOf(name), std::ios::binary);
    // A file that cannot be opened reads as "<missing>", which tests compare with to show a file
    // was not written.
    if (!in)
        return "<missing>";
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void TempAppFolder::Write(const std::string& name, const std::string& text) const
{
    // Creates parent folders first, so names with subfolders can be written.
    std::filesystem::create_directories(std::filesystem::path(PathOf(name)).parent_path());
    std::ofstream(PathOf(name), std::ios::binary) << text;
}

bool TempAppFolder::Exists(const std::string& name) const
{
    return std::filesystem::exists(PathOf(name));
}
