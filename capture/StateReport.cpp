#include "StateReport.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

#include "TaskRecord.h"

void CStateReport::ForEachSite(const std::function<void(std::string_view, std::string_view)>& visit)
{
    for (const CCaptureStore::CSite& site : m_store.Sites())
        if (!site.strStartLocalPath.empty())
            visit(site.strStartLocalPath, site.strFolderUrl);
}

void CStateReport::ForEachFile(const std::function<void(std::string_view, std::string_view, std::string_view)>& visit)
{
    m_store.ForEachRecorded([&](const CStoredTask& task) {
        if (task.fate == CStoredTask::Fate::Saved && task.nSameAs == UINT32_MAX)
            visit(task.strLocalPath, task.strAddress, task.strType);
    });
}

const std::deque<CLeftOutAddress>& CStateReport::LeftOutAddresses()
{
    if (m_bCollected)
        return m_leftOut;
    m_bCollected = true;

    // The tasks, in the order planned: what became of each.
    struct CRow {
        std::string strAddress, strLocalPath, strReason;
        bool bRecorded = false, bSaved = false;
        uint32_t nSameAs = UINT32_MAX;
        LeftOut why = LeftOut::No;
        int nStatus = 0;
    };
    // A large capture's rows are many: they grow without being moved, and each keeps only
    // what its report line may need (a saved file's path, what else its address and why).
    std::deque<CRow> rows;
    std::vector<uint32_t> saved;  // in the order recorded
    m_store.ForEachTask([&](CStoredTask&& task) {
        const bool bRecorded = task.state == CStoredTask::State::Recorded;
        const bool bSaved = bRecorded && task.fate == CStoredTask::Fate::Saved;
        CRow& row = rows.emplace_back();
        if (bSaved)
            row.strLocalPath = std::move(task.strLocalPath);
        if (!bSaved || task.nSameAs != UINT32_MAX) {  // a redirect's address names where it led
            row.strAddress = std::move(task.strAddress);
            row.strReason = std::move(task.strReason);
        }
        row.bRecorded = bRecorded;
        row.bSaved = bSaved;
        row.nSameAs = task.nSameAs;
        row.why = task.why;
        row.nStatus = task.nStatus;
    });
    m_store.ForEachRecorded([&](const CStoredTask& task) {
        if (task.fate == CStoredTask::Fate::Saved && task.nSameAs == UINT32_MAX)
            saved.push_back(task.nId);
    });
    // The task whose file stands for a task, through the redirects met.
    auto final = [&rows](uint32_t nTask) {
        for (size_t nSteps = 0; rows[nTask].nSameAs < rows.size() && nSteps < rows.size(); ++nSteps)
            nTask = rows[nTask].nSameAs;
        return nTask;
    };

    std::unordered_map<std::string_view, size_t> found;  // address (in m_leftOut) -> index in m_leftOut
    std::vector<uint32_t> lastReferrer;               // per index: the last file counted
    auto leftOut = [&](const std::string& address, const CRow* row, LeftOut why) {
        if (auto it = found.find(address); it != found.end())
            return it->second;
        CLeftOutAddress& entry = m_leftOut.emplace_back();
        entry.strAddress = address;
        entry.why = why;
        if (row) {
            entry.nStatus = row->nStatus;
            entry.strDetail = row->strReason;
        }
        lastReferrer.push_back(UINT32_MAX);
        found.emplace(entry.strAddress, m_leftOut.size() - 1);
        return m_leftOut.size() - 1;
    };
    auto whyOf = [this](const CRow& row) {
        return !row.bRecorded ? m_openWhy : row.why == LeftOut::No ? LeftOut::NotSaved : row.why;
    };
    for (uint32_t nTask : saved) {
        for (const CLinkRecord& link : DecodeLinks(m_store.Links(nTask))) {
            size_t nEntry = 0;
            if (link.nTarget == CTaskTable::kNone) {
                nEntry = leftOut(link.strAddress, nullptr, link.why);
            } else if (link.nTarget < rows.size() && !rows[final(link.nTarget)].bSaved) {
                const CRow& target = rows[final(link.nTarget)];
                nEntry = leftOut(rows[link.nTarget].strAddress, &target, whyOf(target));
            } else {
                continue;
            }
            // Each file once, however many of its links lead there.
            if (lastReferrer[nEntry] == nTask)
                continue;
            lastReferrer[nEntry] = nTask;
            CLeftOutAddress& entry = m_leftOut[nEntry];
            if (entry.referrers.size() < kShownReferrers)
                entry.referrers.push_back(rows[nTask].strLocalPath);
            else
                entry.nMoreReferrers += 1;
        }
    }
    // What no saved file links to: a start page that gave nothing, what only pages left
    // out linked to.
    for (const CRow& row : rows)
        if (!row.bSaved && row.nSameAs == UINT32_MAX)
            leftOut(row.strAddress, &row, whyOf(row));

    std::stable_sort(m_leftOut.begin(), m_leftOut.end(),
                     [](const CLeftOutAddress& a, const CLeftOutAddress& b) { return a.why < b.why; });
    return m_leftOut;
}

void CStateReport::ForEachLeftOut(const std::function<void(const CLeftOutAddress&)>& visit)
{
    for (const CLeftOutAddress& address : LeftOutAddresses())
        visit(address);
}

std::vector<std::pair<std::string, int64_t>> CStateReport::LeftOutCounts()
{
    std::vector<int64_t> counts(kLeftOutReasons, 0);
    for (const CLeftOutAddress& address : LeftOutAddresses())
        counts[static_cast<size_t>(address.why)] += 1;
    std::vector<std::pair<std::string, int64_t>> named;
    for (int i = 0; i < kLeftOutReasons; ++i)
        if (counts[static_cast<size_t>(i)] > 0)
            named.emplace_back(LeftOutText(static_cast<LeftOut>(i)), counts[static_cast<size_t>(i)]);
    return named;
}

void CStateReport::ForEachEmail(const std::function<void(std::string_view)>& visit)
{
    m_store.ForEachRecorded([&](const CStoredTask& task) {
        for (std::string_view rest = task.strEmails; !rest.empty();) {
            const size_t end = rest.find('\n');
            visit(rest.substr(0, end));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
    });
}
