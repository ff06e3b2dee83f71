#pragma once
#include <cstdint>
#include <ctime>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CaptureLimits.h"
#include "CaptureView.h"
#include "CrawlState.h"

// How a capture ended, for the window to tell (read once the worker has ended).
struct CCaptureOutcome {
    int64_t nFiles = 0;        // files written
    bool bStopped = false;     // a stop was asked
    std::string strFatal;      // why the crawl could not go on ("disk full"), or empty
    int64_t nFatalFiles = 0;   // files not saved for that reason
    // The files of the report that could not be written whole: "NAME: reason".
    std::vector<std::string> unwrittenReports;
    std::vector<std::string> emptyStarts;  // start addresses that gave no file at all
    std::string strStateError;  // the capture state could not be read or written: why
    std::string strRenderError;  // the pages' scripts were to run and the browser could not: why
    CCrawlState::CChanges changes;  // what an update found
    CCaptureFigures figures;   // as the last fetch left them, nothing running
    int64_t nCut = 0;          // transfers a stop or a limit cut
    int64_t nMilliseconds = 0; // from the worker's start to the crawl's end
    std::string strStartCopy;  // the copy of the first start address, a full path; or empty
    // How many addresses the copy does not hold, by reason ("outside the site", "not
    // found"...), in the order of the reasons; reasons with none are left out.
    std::vector<std::pair<std::string, int64_t>> leftOut;
    std::string strArchiveError;  // why the web archive could not be written whole, or empty
};

// The capture worker: marks the capture under way ("_reprise.txt"), reads the
// settings, opens the web archive when one is asked for (see ArchiveBase), crawls every
// line of the address box, writes the report pages, puts the window back to idle and
// calls EndOfCapture. Created, set up, then resumed; one worker runs at a time. An
// archive that cannot be opened keeps the crawl from starting.
class monthread {
public:
    monthread() = default;
    ~monthread();  // waits for the routine to end
    monthread(const monthread&) = delete;
    monthread& operator=(const monthread&) = delete;

    // strAppFolder holds the settings files, the marker and the shipped pages; the
    // limits are "_param.txt" as the caller read it before anything was made; strPath
    // is the destination folder (the report pages lie there); timeStart the capture's
    // start.
    void Setup(CCaptureView& view, std::string strAppFolder, const CCaptureLimits& limits, std::string strPath,
               std::time_t timeStart);

    // Values that win over the limits and "_fetch.txt" (the terminal command's
    // options); those left empty keep the file's value.
    struct Overrides {
        std::optional<int> nMaxLevels, nMaxFiles, nMaxMinutes;
        std::optional<bool> bCollectEmail;
        std::optional<int64_t> lMaxFileSize;
        std::optional<int> nConnections, nDelayMs;
        std::optional<bool> bObeyRobots, bRender;
        std::optional<OutsideLinks> outsideLinks;
        std::optional<std::string> strWarc;  // write a web archive of that name
    };
    void SetOverrides(const Overrides& overrides) { m_overrides = overrides; }
    // What the capture does with what the destination holds (New by default).
    void SetMode(CaptureMode mode) { m_mode = mode; }

    // Runs the capture routine on its own thread.
    void ResumeThread();
    // Waits until the routine has returned (at once when it never started).
    void Wait();
    // Asks the capture to stop now: transfers in flight end, nothing new is fetched,
    // and the routine still completes the report pages. Any thread; returns at once.
    void RequestStop();

    // The capture routine itself, on the calling thread.
    int Run();


    const CCaptureOutcome& Outcome() const { return m_outcome; }

private:
    void Crawl(CCaptureView& view, const CCrawlSettings& settings, CCaptureStore& store, int& nRow);

    CCaptureView* m_pView = nullptr;
    std::string m_strAppFolder;
    CCaptureLimits m_limits;
    std::string m_strPath;
    std::time_t m_timeStart = 0;
    Overrides m_overrides;
    CaptureMode m_mode = CaptureMode::New;
    std::stop_source m_stop;
    CCaptureOutcome m_outcome;
    std::thread m_thread;
};
