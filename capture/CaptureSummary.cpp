/*
 * Turns a capture's counts, sizes and times into the short English texts shown while it runs and
 * when it ends. ReadableSize, WithThousands, ReadableDuration and CountOf build the pieces.
 * FiguresText, ChangesText and CaptureSummary join those pieces into whole lines. The unnamed
 * helpers add the optional rate, left-out and cut parts, and each is empty when there is nothing
 * to say.
 */
#include "CaptureSummary.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <iterator>

#include "monthread.h"

namespace {

std::string Printed(const char* szFormat, auto... values)
{
    // The buffer suits the short number texts formatted here; snprintf cuts anything longer to 63
    // characters.
    char text[64];
    std::snprintf(text, sizeof text, szFormat, values...);
    return text;
}

// Bytes per second over the time given; empty when no time has passed.
std::string Rate(int64_t nBytes, int64_t nMilliseconds)
{
    if (nMilliseconds <= 0)
        return {};
    // Example: 17,600,000 bytes over 8,000 ms is 2,200,000 bytes a second, shown as "2.2 MB/s".
    return ReadableSize(static_cast<int64_t>(static_cast<double>(nBytes) * 1000 / static_cast<double>(nMilliseconds))) +
           "/s";
}

// ", 1,686 not in the copy (3 not found, 1,683 outside the site)", as the report of what
// the copy lacks counts them; nothing when it lacks nothing.
std::string LeftOutPart(const CCaptureOutcome& outcome)
{
    int64_t nLeftOut = 0;
    std::string reasons;
    for (const auto& [reason, count] : outcome.leftOut) {
        nLeftOut += count;
        // Reasons stay in the order leftOut holds them, each with its own count, while the total
        // is summed alongside.
        reasons += (reasons.empty() ? "" : ", ") + WithThousands(count) + " " + reason;
    }
    return nLeftOut == 0 ? std::string() : ", " + WithThousands(nLeftOut) + " not in the copy (" + reasons + ")";
}

std::string CutPart(const CCaptureOutcome& outcome)
{
    return outcome.nCut == 0 ? std::string() : ", " + CountOf(outcome.nCut, "transfer") + " cut";
}

}  // namespace

std::string ReadableSize(int64_t nBytes)
{
    if (nBytes < 1000)
        return CountOf(nBytes, "byte");
    const char* const units[] = {"kB", "MB", "GB", "TB"};
    double value = static_cast<double>(nBytes) / 1000;
    size_t unit = 0;
    // The 999.95 limit moves up a unit before rounding could print "1000". For example, 999,960
    // bytes is 999.96 kB, so it becomes 0.99996 MB and prints "1.0 MB". TB is the last unit, so
    // larger sizes keep growing in TB.
    while (value >= 999.95 && unit + 1 < std::size(units)) {
        value /= 1000;
        ++unit;
    }
    // One decimal below 99.95 and none from there on, so 99.96 prints "100 MB" rather than "100.0
    // MB".
    return Printed(value < 99.95 ? "%.1f %s" : "%.0f %s", value, units[unit]);
}

std::string WithThousands(int64_t n)
{
    const std::string digits = std::to_string(n < 0 ? -n : n);
    std::string text = n < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits after it. For 1234567
        // (7 digits), commas go before indices 1 and 4, giving "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += ',';
        text += digits[i];
    }
    return text;
}

// Cut, not rounded, as a clock shows the time gone.
std::string ReadableDuration(int64_t nMilliseconds)
{
    // Under ten seconds there is one decimal, cut rather than rounded: 8,765 ms gives "8.7 s".
    // 64,000 ms reaches the minute case as "1 min 04 s", and 7,500,000 ms reaches the hour case as
    // "2 h 05 min".
    if (nMilliseconds < 10000)
        return Printed("%" PRId64 ".%" PRId64 " s", nMilliseconds / 1000, nMilliseconds / 100 % 10);
    const int64_t nSeconds = nMilliseconds / 1000;
    if (nSeconds < 60)
        return Printed("%" PRId64 " s", nSeconds);
    if (nSeconds < 3600)
        return Printed("%" PRId64 " min %02" PRId64 " s", nSeconds / 60, nSeconds % 60);
    return Printed("%" PRId64 " h %02" PRId64 " min", nSeconds / 3600, nSeconds / 60 % 60);
}

std::string CountOf(int64_t n, const std::string& singular)
{
    return WithThousands(n) + " " + singular + (n == 1 ? "" : "s");
}

std::string FiguresText(const CCaptureFigures& figures, int64_t nMilliseconds)
{
    std::string text = WithThousands(figures.nSaved) + " of " + CountOf(figures.nPlanned, "file") + " saved, " +
                       WithThousands(figures.nNotSaved) + " not saved, " + ReadableSize(figures.nBytes);
    if (nMilliseconds >= 1000)
        text += " at " + Rate(figures.nBytes, nMilliseconds);
    return text + ", " + CountOf(figures.nUnderWay, "transfer") + " under way";
}

std::string ChangesText(const CCrawlState::CChanges& changes)
{
    return WithThousands(changes.nNew) + " new, " + WithThousands(changes.nChanged) + " changed, " +
           WithThousands(changes.nUnchanged) + " unchanged, " + WithThousands(changes.nGone) +
           " gone from the server (kept)";
}

std::string CaptureSummary(const CCaptureOutcome& outcome)
{
    const CCaptureFigures& figures = outcome.figures;
    const std::string duration = ReadableDuration(outcome.nMilliseconds);
    const std::string saved = CountOf(figures.nSaved, "file") + " saved (" + ReadableSize(figures.nBytes) + ")";
    std::string summary;
    if (!outcome.strFatal.empty()) {
        std::string reason = outcome.strFatal;
        // Only the first letter is raised, so a reason that starts in lower case reads as a
        // sentence.
        reason[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(reason[0])));
        summary = reason + ": " + CountOf(outcome.nFatalFiles, "file") + " could not be saved. The capture stopped after " +
                  duration + " with " + saved + CutPart(outcome) + "; the report pages say they are incomplete.";
    } else if (outcome.bStopped) {
        summary = "Capture stopped after " + duration + ": " + saved + CutPart(outcome);
    } else {
        summary = "Capture complete in " + duration + ": " + CountOf(figures.nSaved, "file") + " (" +
                  ReadableSize(figures.nBytes) + ")" + LeftOutPart(outcome) + CutPart(outcome);
        // No rate is shown when no time passed (Rate is empty) or nothing was saved, which would
        // read "0 bytes/s".
        if (const std::string rate = Rate(figures.nBytes, outcome.nMilliseconds); !rate.empty() && figures.nBytes > 0)
            summary += ", at " + rate;
    }
    // After a fatal stop the text already says the report pages are incomplete, so the note is not
    // repeated.
    if (!outcome.unwrittenReports.empty() && outcome.strFatal.empty())
        summary += "; the report pages could not be written whole";
    return summary;
}
