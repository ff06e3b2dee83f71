#pragma once
#include <string>
#include <utility>
#include <variant>

// Why a settings file cannot be used: the file, and the field whose text cannot be read
// (none when the file itself cannot be read). Message() names both for the user.
struct CSettingsError {
    std::string strPath;
    std::string strField;     // "levels", "e-mail flag"...; empty: the file cannot be read
    std::string strFound;     // the field's text as the file holds it
    std::string strExpected;  // "a whole number from 0 to 99999"

    std::string Message() const;
};

// The value read from a settings file, or why there is none.
template <class T>
class [[nodiscard]] CSettingsResult {
public:
    CSettingsResult(T value) : m_result(std::move(value)) {}
    CSettingsResult(CSettingsError error) : m_result(std::move(error)) {}

    explicit operator bool() const { return std::holds_alternative<T>(m_result); }
    const T& operator*() const { return std::get<T>(m_result); }
    const T* operator->() const { return &std::get<T>(m_result); }
    const CSettingsError& Error() const { return std::get<CSettingsError>(m_result); }

private:
    std::variant<T, CSettingsError> m_result;
};
