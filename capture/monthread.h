#pragma once
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <pthread.h>

#include "CaptureView.h"

// The capture worker: marks the capture under way ("_reprise.txt"), reads the
// settings, opens the report pages, crawls every line of the address box, closes the
// pages, puts the window back to idle and calls EndOfCapture. Created, set up, then
// resumed; one worker runs at a time.
class monthread {
public:
    monthread() = default;
    ~monthread();  // waits for the routine to end
    monthread(const monthread&) = delete;
    monthread& operator=(const monthread&) = delete;

    // The limits count only when "_param.txt" cannot be read. strPath is the
    // destination folder (the report pages lie there); timeStart the capture's start.
    void Setup(CCaptureView& view, int nMaxLevels, int nMaxFiles, int nMaxMinutes, int nCollectEmail,
               int32_t lMaxFileSize, std::string strPath, std::time_t timeStart);

    // Values that win over "_param.txt" once it is read (the terminal command's options);
    // those left empty keep the file's value.
    struct Overrides {
        std::optional<int> nMaxLevels, nMaxFiles, nMaxMinutes, nCollectEmail;
        std::optional<int32_t> lMaxFileSize;
    };
    void SetOverrides(const Overrides& overrides) { m_overrides = overrides; }

    // Runs the capture routine on its own thread.
    void ResumeThread();
    // Waits until the routine has returned (at once when it never started).
    void Wait();
    // Asks the capture to stop now: transfers in flight end, nothing new is fetched,
    // and the routine still completes the report pages. Any thread; returns at once.
    void RequestStop();

    // The capture routine itself, on the calling thread.
    int Run();

private:
    CCaptureView* m_pView = nullptr;
    int m_nMaxLevels = 0;
    int m_nMaxFiles = 0;
    int m_nMaxMinutes = 0;
    int m_nCollectEmail = 0;
    int32_t m_lMaxFileSize = 0;
    std::string m_strPath;
    std::time_t m_timeStart = 0;
    Overrides m_overrides;
    pthread_t m_thread{};
    bool m_bStarted = false;
};
