#pragma once
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <unordered_map>

#include "CaptureRecords.h"
#include "CrawlSettings.h"
#include "CrawlView.h"
#include "FileSaver.h"
#include "FileWriter.h"
#include "Robots.h"
#include "TaskTable.h"
#include "Transfers.h"

// What the sites of one capture share: the tasks, the destination and its writer, the
// transfers, the report lines, each server's robots.txt and the counters. Only the
// worker thread touches it, but for the stop token, which any thread may trigger.
class CCrawlState {
public:
    CCrawlState(CCrawlView& view, const CCrawlSettings& settings, std::stop_token stop = {});
    CCrawlState(const CCrawlState&) = delete;
    CCrawlState& operator=(const CCrawlState&) = delete;

    CCrawlView& view;
    const CCrawlSettings& settings;
    const std::stop_token stop;

    CTaskTable tasks;
    CDestination destination;
    CReportLines records;
    std::unordered_map<std::string, CRobots> robots;  // each server's, once fetched
    CTransfers transfers;
    CFileWriter writer;  // each save done wakes the transfers, so it goes first

    // The counters of the window: each change is shown through the view.
    int64_t Count(Counter which) const { return m_counts[static_cast<int>(which)]; }
    void AddToCount(Counter which, int64_t n);
    void ResetCounts();  // all three to 0, shown

    // Why the capture ended before its end (a disk that cannot take more files); empty
    // otherwise. The files that could not be saved for that reason.
    std::string strFatal;
    int64_t nFatalFiles = 0;

    // The task whose transfer the progress bar follows.
    uint32_t nProgressTask = CTaskTable::kNone;

private:
    int64_t m_counts[3] = {0, 0, 0};
    // Declared last, so it goes first, before the transfers it wakes.
    std::stop_callback<std::function<void()>> m_wake;
};
