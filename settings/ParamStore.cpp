#include "ParamStore.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ProcessValues.h"
#include "WholeFile.h"

namespace {

using FilePtr = std::unique_ptr<FILE, int (*)(FILE*)>;

FilePtr Open(const std::string& path, const char* mode)
{
    FilePtr f(std::fopen(path.c_str(), mode), &std::fclose);
    struct stat st;
    if (f && (fstat(fileno(f.get()), &st) != 0 || S_ISDIR(st.st_mode)))
        f.reset();
    return f;
}

bool ReadUpTo(const std::string& path, size_t limit, std::string& text)
{
    FilePtr f = Open(path, "rb");
    if (!f)
        return false;
    std::string buf(limit, '\0');
    size_t n = std::fread(buf.data(), 1, limit, f.get());
    if (std::ferror(f.get()))
        return false;
    buf.resize(n);
    text = std::move(buf);
    return true;
}

std::string AppFile(std::string_view name)
{
    return JoinPath(g_szAppDir, name);
}

}  // namespace

CFileException::CFileException(const std::string& path, const std::string& reason)
    : std::runtime_error(path + ": " + reason), m_strPath(path)
{
}

std::string JoinPath(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    path += '/';
    path += name;
    return path;
}

bool CParamStore::ReadLimits(int64_t& lMaxFileSize, int& nMaxLevels, int& nMaxFiles, int& nMaxMinutes,
                             int& nCollectEmail)
{
    std::string text;
    if (!ReadUpTo(AppFile("_param.txt"), kParamReadLimit, text))
        return false;
    ParamRecord rec{lMaxFileSize, nMaxLevels, nMaxFiles, nMaxMinutes, nCollectEmail};
    ParseParamRecord(text, rec, 5);
    lMaxFileSize = rec.MaxFileSize;
    nMaxLevels = rec.MaxLevels;
    nMaxFiles = rec.MaxFiles;
    nMaxMinutes = rec.MaxMinutes;
    nCollectEmail = rec.CollectEmail;
    return true;
}

bool CParamStore::ReadParams(ParamRecord& rec)
{
    std::string text;
    if (!ReadUpTo(AppFile("_param.txt"), kParamReadLimit, text))
        return false;
    ParseParamRecord(text, rec, 8);
    return true;
}

bool CParamStore::WriteParams(const ParamRecord& rec)
{
    return WriteWholeFile(AppFile("_param.txt"), FormatParamRecord(rec));
}

bool CParamStore::ReadFileTypes(std::string& text)
{
    return ReadUpTo(AppFile("_mime.txt"), kFileTypesReadLimit, text);
}

bool CParamStore::WriteFileTypes(std::string_view text)
{
    return WriteWholeFile(AppFile("_mime.txt"), text);
}

bool CParamStore::ReadTokens(std::string& text)
{
    return ReadUpTo(AppFile("Mots.txt"), kTextReadLimit, text);
}

bool CParamStore::WriteTokens(std::string_view text)
{
    return WriteWholeFile(AppFile("Mots.txt"), text);
}

bool CParamStore::ReadForms(std::string& text)
{
    return ReadUpTo(AppFile("Program.txt"), kTextReadLimit, text);
}

bool CParamStore::WriteForms(std::string_view text)
{
    return WriteWholeFile(AppFile("Program.txt"), text);
}

bool CParamStore::CreateEmpty(std::string_view name, std::string_view folder)
{
    return Open(JoinPath(folder, name), "wb") != nullptr;
}

bool CParamStore::Exists(std::string_view name, std::string_view folder)
{
    return Open(JoinPath(folder, name), "rb") != nullptr;
}

bool CParamStore::Append(std::string_view text, std::string_view name, std::string_view folder)
{
    FilePtr f = Open(JoinPath(folder, name), "r+b");
    if (!f || std::fseek(f.get(), 0, SEEK_END) != 0)
        return false;
    return std::fwrite(text.data(), 1, text.size(), f.get()) == text.size();
}

bool CParamStore::ReadText(std::string_view name, std::string_view folder, std::string& text, size_t nMaxCount)
{
    return ReadUpTo(JoinPath(folder, name), nMaxCount, text);
}

void CParamStore::Remove(std::string_view name, std::string_view folder)
{
    std::string path = JoinPath(folder, name);
    if (std::remove(path.c_str()) != 0)
        throw CFileException(path, std::strerror(errno));
}
