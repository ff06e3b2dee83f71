#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "CaptureLimits.h"
#include "ParamRecord.h"
#include "SettingsResult.h"

// A delete that failed. Callers that must tell the user catch it.
class CFileException : public std::runtime_error {
public:
    explicit CFileException(const std::string& path, const std::string& reason);
    const std::string& Path() const { return m_strPath; }

private:
    std::string m_strPath;
};

// The store through which every small file of the program is read and written: the
// settings files of an application folder, and any file given as name + folder. Each
// operation opens, works and closes; true means the file could be opened. A failed
// operation changes neither the caller's variables nor the file.
class CParamStore {
public:
    virtual ~CParamStore() = default;

    // "_param.txt" of the folder, up to 100 bytes: the limits (fields 1 to 5) or the whole
    // record, or why they cannot be read (the file, or the first field that is wrong).
    CSettingsResult<CCaptureLimits> ReadLimits(std::string_view folder);
    CSettingsResult<ParamRecord> ReadParams(std::string_view folder);
    bool WriteParams(const ParamRecord& rec, std::string_view folder);

    bool ReadFileTypes(std::string& text, std::string_view folder);  // "_mime.txt", up to 50000 bytes
    bool WriteFileTypes(std::string_view text, std::string_view folder);
    bool ReadTokens(std::string& text, std::string_view folder);  // "Mots.txt", up to 5000 bytes
    bool WriteTokens(std::string_view text, std::string_view folder);
    bool ReadForms(std::string& text, std::string_view folder);  // "Program.txt", up to 5000 bytes
    bool WriteForms(std::string_view text, std::string_view folder);

    bool CreateEmpty(std::string_view name, std::string_view folder);
    // True only for a file that can be read: a folder of that name gives false.
    bool Exists(std::string_view name, std::string_view folder);
    // Writes at the end of an existing file; never creates one.
    bool Append(std::string_view text, std::string_view name, std::string_view folder);
    bool ReadText(std::string_view name, std::string_view folder, std::string& text, size_t nMaxCount);
    // Throws CFileException when the file cannot be deleted.
    void Remove(std::string_view name, std::string_view folder);

    static constexpr size_t kParamReadLimit = 100;
    static constexpr size_t kFileTypesReadLimit = 50000;
    static constexpr size_t kTextReadLimit = 5000;
};

// folder + "/" + name
std::string JoinPath(std::string_view folder, std::string_view name);
