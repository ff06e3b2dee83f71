/*
 * Builds the user-facing text of a CSettingsError in one of three forms, chosen by which fields
 * are empty. Bytes of the found text outside printable ASCII are shown as \xNN escapes, so a
 * control byte cannot disturb the display.
 */
#include "SettingsResult.h"

#include <cstdio>

namespace {

// The field's bytes as a terminal or a message box can show them.
std::string Shown(std::string_view text)
{
    std::string shown;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            shown += hex;
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace

std::string CSettingsError::Message() const
{
    const std::string file = "\"" + strPath + "\"";
    // An empty field name is the error ReadParamFile gives when the file could not be read.
    if (strField.empty())
        return file + " cannot be read";
    if (strFound.empty())
        return file + ": the " + strField + " field is missing (" + strExpected + ")";
    return file + ": the " + strField + " field holds \"" + Shown(strFound) + "\", not " + strExpected;
}
