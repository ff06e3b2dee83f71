#pragma once
#include "CaptureStore.h"
#include "Report.h"

// The report pages' lists, read from the capture state.
class CStateReport : public CReportSource {
public:
    explicit CStateReport(CCaptureStore& store) : m_store(store) {}

    void ForEachSite(const std::function<void(std::string_view, std::string_view)>& visit) override;
    void ForEachFile(const std::function<void(std::string_view, std::string_view, std::string_view)>& visit) override;
    void ForEachUnresolved(const std::function<void(std::string_view)>& visit) override;
    void ForEachEmail(const std::function<void(std::string_view)>& visit) override;

private:
    CCaptureStore& m_store;
};
