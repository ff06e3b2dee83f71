/*
 * Checks the helpers that put capture figures and outcomes into words for the window and the
 * terminal: thousands separators and plural counts, sizes in 1000-based units, durations, the
 * figures line while a capture runs and the closing sentence.
 */
#include "CaptureSummary.h"

#include <gtest/gtest.h>

#include "monthread.h"

namespace {

TEST(CaptureSummary, NumbersSizesAndDurations)
{
    EXPECT_EQ(WithThousands(0), "0");
    EXPECT_EQ(WithThousands(999), "999");
    EXPECT_EQ(WithThousands(1173), "1,173");
    EXPECT_EQ(WithThousands(1234567), "1,234,567");
    EXPECT_EQ(CountOf(1, "file"), "1 file");
    EXPECT_EQ(CountOf(0, "file"), "0 files");
    EXPECT_EQ(CountOf(2000, "file"), "2,000 files");

    // Three significant digits in 1000-based units, e.g. 12345 gives 12.3 kB and 123456789 gives
    // 123 MB; 999999999 rounds up to 1.0 GB, not 1000 MB.
    const std::pair<int64_t, const char*> sizes[] = {
        {1, "1 byte"},       {950, "950 bytes"},      {1000, "1.0 kB"},        {12345, "12.3 kB"},
        {17625836, "17.6 MB"}, {123456789, "123 MB"}, {999999999, "1.0 GB"}, {2500000000, "2.5 GB"},
    };
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ(ReadableSize(bytes), text) << bytes;

    // Durations are cut, not rounded: 9990 ms gives 9.9 s, 12900 gives 12 s, 64999 gives "1 min 04
    // s". Hours show two-digit minutes.
    const std::pair<int64_t, const char*> durations[] = {
        {0, "0.0 s"}, {840, "0.8 s"}, {9990, "9.9 s"}, {12900, "12 s"}, {64999, "1 min 04 s"}, {7500000, "2 h 05 min"},
    };
    for (const auto& [ms, text] : durations)
        EXPECT_EQ(ReadableDuration(ms), text) << ms;
}

TEST(CaptureSummary, FiguresWhileACaptureRuns)
{
    const CCaptureFigures figures{1190, 1173, 12, 17625836, 4};
    // At 500 ms no rate appears; at 7650 ms the 17625836 bytes give 2.3 MB/s.
    EXPECT_EQ(FiguresText(figures, 500),
              "1,173 of 1,190 files saved, 12 not saved, 17.6 MB, 4 transfers under way");
    EXPECT_EQ(FiguresText(figures, 7650),
              "1,173 of 1,190 files saved, 12 not saved, 17.6 MB at 2.3 MB/s, 4 transfers under way");
    // Counts of one take the singular for both file and transfer.
    EXPECT_EQ(FiguresText({1, 1, 0, 10, 1}, 0), "1 of 1 file saved, 0 not saved, 10 bytes, 1 transfer under way");
}

// The end as the window's status line and message and the terminal's last line say it.
TEST(CaptureSummary, TheEndOfACapture)
{
    // nFiles equals the saved figure, as Crawl fills both from the same counter.
    auto outcome = [](CCaptureFigures figures, int64_t ms) {
        CCaptureOutcome o;
        o.figures = figures;
        o.nFiles = figures.nSaved;
        o.nMilliseconds = ms;
        return o;
    };
    CCaptureOutcome complete = outcome({1190, 1173, 12, 17625836, 0}, 64000);
    complete.leftOut = {{"not found", 3}, {"outside the site", 9}};
    CCaptureOutcome stopped = outcome({52, 10, 0, 1234567, 0}, 12400);
    stopped.bStopped = true;
    stopped.nCut = 2;
    CCaptureOutcome single = outcome({1, 1, 0, 950, 0}, 0);
    CCaptureOutcome nothing = outcome({1, 0, 1, 0, 0}, 120);
    nothing.leftOut = {{"no answer", 1}};
    CCaptureOutcome full = outcome({9, 4, 3, 4000, 0}, 2000);
    full.strFatal = "disk full";
    full.nFatalFiles = 3;
    full.nCut = 1;
    CCaptureOutcome brokenReports = outcome({2, 2, 0, 2000, 0}, 1000);
    brokenReports.unwrittenReports = {"_StatHtml.htm: disk full"};

    const std::pair<CCaptureOutcome, const char*> cases[] = {
        {complete, "Capture complete in 1 min 04 s: 1,173 files (17.6 MB), 12 not in the copy (3 not found, 9 outside the "
                   "site), at 275 kB/s"},
        {stopped, "Capture stopped after 12 s: 10 files saved (1.2 MB), 2 transfers cut"},
        {single, "Capture complete in 0.0 s: 1 file (950 bytes)"},
        {nothing, "Capture complete in 0.1 s: 0 files (0 bytes), 1 not in the copy (1 no answer)"},
        {full, "Disk full: 3 files could not be saved. The capture stopped after 2.0 s with 4 files saved (4.0 kB), "
               "1 transfer cut; the report pages say they are incomplete."},
        {brokenReports, "Capture complete in 1.0 s: 2 files (2.0 kB), at 2.0 kB/s; the report pages could not be "
                        "written whole"},
    };
    for (const auto& [o, text] : cases)
        EXPECT_EQ(CaptureSummary(o), text);
}

}  // namespace
