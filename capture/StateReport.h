#pragma once
#include <array>
#include <deque>
#include <vector>

#include "CaptureStore.h"
#include "Report.h"
#include "TextIndex.h"
#include "TextPool.h"

// The report pages' lists, read from the capture state.
class CStateReport : public CReportSource {
public:
    // openWhy: why the tasks still open were not fetched (how the last run ended).
    CStateReport(CCaptureStore& store, LeftOut openWhy) : m_store(store), m_openWhy(openWhy) {}

    void ForEachSite(const std::function<void(std::string_view, std::string_view)>& visit) override;
    void ForEachFile(const FileVisit& visit) override;
    void ForEachLeftOut(const std::function<void(const CLeftOutAddress&)>& visit) override;
    void ForEachEmail(const std::function<void(std::string_view)>& visit) override;

    // How many addresses each reason left out, in the order of the reasons, those with
    // none left out: what the end of a capture says.
    std::vector<std::pair<std::string, int64_t>> LeftOutCounts();

private:
    // An address the copy does not hold, as kept until the pages are written: a large
    // capture has hundreds of thousands, so its texts lie in the pool and its referrers
    // are numbers in m_referrers.
    struct CEntry {
        std::string_view address;
        std::string_view detail;
        LeftOut why = LeftOut::No;
        uint8_t nReferrers = 0;
        uint16_t nStatus = 0;
        uint32_t nLastReferrer = UINT32_MAX;  // the task of the last file counted
        std::array<uint32_t, kShownReferrers> referrers = {};
        int64_t nMoreReferrers = 0;
    };
    // Every address the copy does not hold: those that links of saved files lead to,
    // with those files, and every task not saved. Each saved file met is shown to
    // visitFile, when given.
    void Collect(const FileVisit* visitFile = nullptr);

    CCaptureStore& m_store;
    const LeftOut m_openWhy;
    bool m_bCollected = false;
    CTextPool m_texts;
    std::deque<CEntry> m_leftOut;            // in the order met
    std::vector<std::string_view> m_referrers;  // the local paths of the files that link to them
};
