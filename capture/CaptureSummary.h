#pragma once
#include <cstdint>
#include <string>

#include "CrawlState.h"
#include "CrawlView.h"

struct CCaptureOutcome;

// The words in which the window and the terminal tell how a capture goes and how it
// ended. Plain ASCII, English, numbers with thousands separators.

// "950 bytes", "12.3 kB", "17.6 MB", "123 MB", "1.2 GB" (powers of 1000).
std::string ReadableSize(int64_t nBytes);
// "1,173"
std::string WithThousands(int64_t n);
// "0.8 s", "12 s", "1 min 04 s", "2 h 05 min"
std::string ReadableDuration(int64_t nMilliseconds);
// "1 file", "2 files": the count and the word, with an "s" unless the count is 1.
std::string CountOf(int64_t n, const std::string& singular);

// While a capture runs: "1,173 of 1,190 files saved, 12 not saved, 17.6 MB at 2.3 MB/s,
// 4 transfers under way", the files being those planned so far (the rate once some time
// has passed).
std::string FiguresText(const CCaptureFigures& figures, int64_t nMilliseconds);

// What an update found: "12 new, 3 changed, 9,001 unchanged, 2 gone from the server
// (kept)".
std::string ChangesText(const CCrawlState::CChanges& changes);

// Once it has ended: "Capture complete in 1 min 04 s: 1,173 files (17.6 MB), 12 not
// saved (3 unresolved), at 2.3 MB/s"; after a stop "Capture stopped after 12 s: 10 files
// saved (1.2 MB), 2 transfers cut"; a disk that took no more files says so first.
std::string CaptureSummary(const CCaptureOutcome& outcome);
