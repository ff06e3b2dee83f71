#pragma once
#include <deque>
#include <vector>

#include "CaptureStore.h"
#include "Report.h"

// The report pages' lists, read from the capture state.
class CStateReport : public CReportSource {
public:
    // openWhy: why the tasks still open were not fetched (how the last run ended).
    CStateReport(CCaptureStore& store, LeftOut openWhy) : m_store(store), m_openWhy(openWhy) {}

    void ForEachSite(const std::function<void(std::string_view, std::string_view)>& visit) override;
    void ForEachFile(const std::function<void(std::string_view, std::string_view, std::string_view)>& visit) override;
    void ForEachLeftOut(const std::function<void(const CLeftOutAddress&)>& visit) override;
    void ForEachEmail(const std::function<void(std::string_view)>& visit) override;

    // How many addresses each reason left out, in the order of the reasons, those with
    // none left out: what the end of a capture says.
    std::vector<std::pair<std::string, int64_t>> LeftOutCounts();

private:
    // Every address the copy does not hold: those that links of saved files lead to,
    // with those files, and every task not saved.
    const std::deque<CLeftOutAddress>& LeftOutAddresses();

    CCaptureStore& m_store;
    const LeftOut m_openWhy;
    bool m_bCollected = false;
    std::deque<CLeftOutAddress> m_leftOut;  // its entries stay where they are: the index keys on them
};
