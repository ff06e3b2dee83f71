#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Why the copy does not hold what a link leads to. The capture state keeps it with each
// task and each link a rule left out; the error page reads its code from the link's
// fragment; the reports and the end of a capture count addresses by it.
enum class LeftOut : uint8_t {
    No,            // in the copy, or not decided yet
    NotFound,      // the server answered other than 200 (its status says which)
    NoAnswer,      // refused, time-out, stalled, reset, unknown host, TLS...
    Redirect,      // a redirect loop, too many redirects, or one to another scheme
    Outside,       // outside the site
    LevelLimit,    // beyond the level limit
    FilesLimit,    // the files limit was reached before it
    TimeLimit,     // the time limit was reached before it
    Stopped,       // the capture was stopped before it
    SizeLimit,     // larger than the largest file taken
    TypeNotCaptured,
    Robots,        // the server's robots.txt forbids it
    TokenFilter,   // a page holding none of the tokens
    TooManyLinks,  // its page had planned as many new addresses as a page may
    NotSaved,      // the disk did not take it
};
inline constexpr int kLeftOutReasons = static_cast<int>(LeftOut::NotSaved) + 1;

// How a reader is told: "not found", "outside the site"... (No: empty).
std::string_view LeftOutText(LeftOut why);
// The code the error page reads from a link's fragment ("outside", "level"...); a
// status for NotFound ("404").
std::string LeftOutCode(LeftOut why, int nStatus);
