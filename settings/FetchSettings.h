#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// How a capture fetches: "_fetch.txt" in the application folder, beside "_param.txt"
// (whose fixed record stays as it is). Lines "name=value" separated by CR LF:
//
//   connections=6     transfers at once, 1 to 16
//   delay=0           pause between two requests to one server, 0 to 60000 ms
//   robots=1          1: obey each server's robots.txt; 0: ignore it
//   outside-links=error-page
//                     where a link to what the copy does not hold leads: "error-page" (the
//                     site's "_Erreur.htm", which names the address and why) or "original"
//                     (the original absolute address)
//   warc=0            1: also write a web archive of the capture (in the destination,
//                     named after its folder: "docs/docs.warc.gz"); 0: none
//   render=0          1: run the pages' scripts in a headless browser (needs Chromium); 0: not
//
// A missing file, a missing line or a value out of range gives that setting's default;
// unknown lines are ignored, so a damaged file never stops a capture.
// Where a link to what the copy does not hold leads.
enum class OutsideLinks : uint8_t { ErrorPage, Original };

struct CFetchSettings {
    int nConnections = 6;
    int nDelayMs = 0;
    bool bObeyRobots = true;
    OutsideLinks outsideLinks = OutsideLinks::ErrorPage;
    bool bWarc = false;
    bool bRender = false;

    static constexpr int kMaxConnections = 16;
    static constexpr int kMaxDelayMs = 60000;

    bool operator==(const CFetchSettings&) const = default;
};

inline constexpr std::string_view kFetchSettingsFile = "_fetch.txt";
inline constexpr std::string_view kFetchSettingsReference = "_Reffetch.txt";

CFetchSettings ParseFetchSettings(std::string_view text);
std::string FormatFetchSettings(const CFetchSettings& settings);

// "_fetch.txt" of the folder: the defaults when it cannot be read.
CFetchSettings ReadFetchSettings(std::string_view folder);
// Written whole (a temporary file renamed into place); false when it could not be.
[[nodiscard]] bool WriteFetchSettings(std::string_view folder, const CFetchSettings& settings);
