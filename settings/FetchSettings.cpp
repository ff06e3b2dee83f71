/*
 * Turns the "_fetch.txt" text into a CFetchSettings and back, and reads or writes that file in a
 * folder. ParseFetchSettings starts from the defaults and lets each well-formed, in-range line
 * overwrite one field, so reading never fails. FormatFetchSettings writes all six lines in a form
 * the parser reads back to equal settings. Reading goes through CParamStore with its 5000-byte
 * text limit, and writing goes through WriteWholeFile.
 */
#include "FetchSettings.h"

#include <charconv>

#include "ParamRecord.h"
#include "ParamStore.h"
#include "WholeFile.h"

namespace {

// The value of a "name=value" line when it is a whole number from nLow to nHigh.
bool ReadNumber(std::string_view value, int nLow, int nHigh, int& n)
{
    int parsed = 0;
    // from_chars takes no leading '+' or blank but does take '-', which the lower bound then
    // rejects. The end check refuses trailing text, so "5ms" or "5 6" fail. On failure n is left
    // untouched, which keeps the setting's previous value.
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), parsed);
    if (ec != std::errc() || end != value.data() + value.size() || parsed < nLow || parsed > nHigh)
        return false;
    n = parsed;
    return true;
}

}  // namespace

CFetchSettings ParseFetchSettings(std::string_view text)
{
    CFetchSettings settings;
    while (!text.empty()) {
        // Cutting at either CR or LF makes a CR LF pair yield an empty line between them; it has
        // no '=' and is skipped below.
        size_t end = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string name = Trim(line.substr(0, equals));
        const std::string value = Trim(line.substr(equals + 1));
        int flag = 0;
        // A name given twice is applied twice, so the last valid line wins. For example,
        // "delay=70000" is out of range and leaves 0 or the earlier value.
        if (name == "connections")
            ReadNumber(value, 1, CFetchSettings::kMaxConnections, settings.nConnections);
        else if (name == "delay")
            ReadNumber(value, 0, CFetchSettings::kMaxDelayMs, settings.nDelayMs);
        else if (name == "robots" && ReadNumber(value, 0, 1, flag))
            settings.bObeyRobots = flag == 1;
        else if (name == "outside-links" && (value == "error-page" || value == "original"))
            settings.outsideLinks = value == "original" ? OutsideLinks::Original : OutsideLinks::ErrorPage;
        else if (name == "warc" && ReadNumber(value, 0, 1, flag))
            settings.bWarc = flag == 1;
        else if (name == "render" && ReadNumber(value, 0, 1, flag))
            settings.bRender = flag == 1;
    }
    return settings;
}

std::string FormatFetchSettings(const CFetchSettings& settings)
{
    return "connections=" + std::to_string(settings.nConnections) + "\r\ndelay=" + std::to_string(settings.nDelayMs) +
           "\r\nrobots=" + (settings.bObeyRobots ? "1" : "0") + "\r\noutside-links=" +
           (settings.outsideLinks == OutsideLinks::Original ? "original" : "error-page") + "\r\nwarc=" +
           (settings.bWarc ? "1" : "0") + "\r\nrender=" + (settings.bRender ? "1" : "0") + "\r\n";
}

CFetchSettings ReadFetchSettings(std::string_view folder)
{
    std::string text;
    if (!CParamStore().ReadText(kFetchSettingsFile, folder, text, CParamStore::kTextReadLimit))
        return {};
    return ParseFetchSettings(text);
}

bool WriteFetchSettings(std::string_view folder, const CFetchSettings& settings)
{
    return WriteWholeFile(JoinPath(folder, kFetchSettingsFile), FormatFetchSettings(settings));
}
