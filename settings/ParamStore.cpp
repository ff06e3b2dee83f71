/*
 * Carries out CParamStore's file operations with stdio, every path being folder + "/" + name.
 * Reads, creation, existence checks and appends open the file through Open and let the unique_ptr
 * close it. Reads take at most a fixed byte count through ReadUpTo, and whole-file writes go
 * through WriteWholeFile. The "_param.txt" readers parse the text in the requested form and attach
 * the path to any error, so CSettingsError::Message can name the file. Remove reports failure by
 * throwing CFileException; the others return false.
 */
#include "ParamStore.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "WholeFile.h"

namespace {

using FilePtr = std::unique_ptr<FILE, int (*)(FILE*)>;

FilePtr Open(const std::string& path, const char* mode)
{
    FilePtr f(std::fopen(path.c_str(), mode), &std::fclose);
    struct stat st;
    // fopen may open a directory for reading, so fstat rejects that case, and a failing fstat also
    // counts as no file. This is what makes Exists false for a folder.
    if (f && (fstat(fileno(f.get()), &st) != 0 || S_ISDIR(st.st_mode)))
        f.reset();
    return f;
}

bool ReadUpTo(const std::string& path, size_t limit, std::string& text)
{
    FilePtr f = Open(path, "rb");
    if (!f)
        return false;
    // The buffer is sized to the limit, then cut to the count fread returned. A file longer than
    // the limit yields only its first limit bytes, for example 50000 of a 60000-byte "_mime.txt".
    std::string buf(limit, '\0');
    size_t n = std::fread(buf.data(), 1, limit, f.get());
    // On a read error the caller's text is left as it was.
    if (std::ferror(f.get()))
        return false;
    buf.resize(n);
    text = std::move(buf);
    return true;
}

constexpr std::string_view kParamFile = "_param.txt";

CSettingsResult<ParamRecord> ReadParamFile(std::string_view folder, ParamForm form)
{
    const std::string path = JoinPath(folder, kParamFile);
    std::string text;
    if (!ReadUpTo(path, CParamStore::kParamReadLimit, text))
        return CSettingsError{path, {}, {}, {}};
    CSettingsResult<ParamRecord> rec = ParseParamRecord(text, form);
    if (!rec) {
        CSettingsError error = rec.Error();
        // ParseParamRecord knows no path, so it is added here for the message to name the file.
        error.strPath = path;
        return error;
    }
    return rec;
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

CSettingsResult<CCaptureLimits> CParamStore::ReadLimits(std::string_view folder)
{
    CSettingsResult<ParamRecord> rec = ReadParamFile(folder, ParamForm::Limits);
    if (!rec)
        return rec.Error();
    return LimitsOf(*rec);
}

CSettingsResult<ParamRecord> CParamStore::ReadParams(std::string_view folder)
{
    return ReadParamFile(folder, ParamForm::Whole);
}

bool CParamStore::WriteParams(const ParamRecord& rec, std::string_view folder)
{
    return WriteWholeFile(JoinPath(folder, kParamFile), FormatParamRecord(rec));
}

bool CParamStore::ReadFileTypes(std::string& text, std::string_view folder)
{
    return ReadUpTo(JoinPath(folder, "_mime.txt"), kFileTypesReadLimit, text);
}

bool CParamStore::WriteFileTypes(std::string_view text, std::string_view folder)
{
    return WriteWholeFile(JoinPath(folder, "_mime.txt"), text);
}

bool CParamStore::ReadTokens(std::string& text, std::string_view folder)
{
    return ReadUpTo(JoinPath(folder, "Mots.txt"), kTextReadLimit, text);
}

bool CParamStore::WriteTokens(std::string_view text, std::string_view folder)
{
    return WriteWholeFile(JoinPath(folder, "Mots.txt"), text);
}

bool CParamStore::ReadForms(std::string& text, std::string_view folder)
{
    return ReadUpTo(JoinPath(folder, "Program.txt"), kTextReadLimit, text);
}

bool CParamStore::WriteForms(std::string_view text, std::string_view folder)
{
    return WriteWholeFile(JoinPath(folder, "Program.txt"), text);
}

bool CParamStore::CreateEmpty(std::string_view name, std::string_view folder)
{
    // Mode "wb" creates the file or empties an existing one, and the file is closed again at once.
    return Open(JoinPath(folder, name), "wb") != nullptr;
}

bool CParamStore::Exists(std::string_view name, std::string_view folder)
{
    return Open(JoinPath(folder, name), "rb") != nullptr;
}

bool CParamStore::Append(std::string_view text, std::string_view name, std::string_view folder)
{
    FilePtr f = Open(JoinPath(folder, name), "r+b");
    // Mode "r+b" fails on a missing file, and the seek puts the write after the existing content.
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
    // The errno left by remove becomes the reason text, for example a missing file or denied
    // permission.
    if (std::remove(path.c_str()) != 0)
        throw CFileException(path, std::strerror(errno));
}
