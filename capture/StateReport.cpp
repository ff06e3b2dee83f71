/*
 * Gives the report writer its lists from a capture store: sites, saved files, the addresses the
 * copy lacks with the files linking to them, and e-mail addresses. Collect does the heavy work
 * once, lazily, in two store passes: every task, then every recorded file with its links. It keeps
 * its strings in m_texts and its results in m_leftOut and m_referrers, which ForEachLeftOut and
 * LeftOutCounts read. Calling ForEachFile first lets the second pass also feed the file visitor.
 */
#include "StateReport.h"

#include <algorithm>

#include "TaskRecord.h"

void CStateReport::ForEachSite(const std::function<void(std::string_view, std::string_view)>& visit)
{
    for (const CCaptureStore::CSite& site : m_store.Sites())
        if (!site.strStartLocalPath.empty())
            visit(site.strStartLocalPath, site.strFolderUrl);
}

void CStateReport::ForEachFile(const FileVisit& visit)
{
    // Gathering the addresses left out meets the saved files in the same order: one
    // pass over the state serves both.
    if (m_bCollected)
        m_store.ForEachSavedFile(visit);
    else
        Collect(&visit);
}

void CStateReport::Collect(const FileVisit* visitFile)
{
    if (m_bCollected)
        return;
    m_bCollected = true;

    // What became of each task, in the order planned, and the texts a line may name of
    // those not saved and of redirects (whose address names where it led).
    struct CRow {
        // nSameAs is UINT32_MAX when the task stands on its own. nStatus is clamped to 0..999 so
        // it fits 16 bits.
        uint32_t nSameAs = UINT32_MAX;
        uint32_t nTexts = UINT32_MAX;  // in texts
        uint16_t nStatus = 0;
        LeftOut why = LeftOut::No;
        bool bRecorded = false, bSaved = false;
    };
    struct CTexts {
        std::string_view address, reason;
    };
    std::vector<CRow> rows;
    std::vector<CTexts> texts;
    m_store.ForEachTask([&](const CStoredTask& task) {
        CRow& row = rows.emplace_back();
        row.bRecorded = task.state == CStoredTask::State::Recorded;
        row.bSaved = row.bRecorded && task.fate == CStoredTask::Fate::Saved;
        row.nSameAs = task.nSameAs;
        row.why = task.why;
        row.nStatus = static_cast<uint16_t>(std::clamp(task.nStatus, 0, 999));
        // Texts are kept only for rows a line may name: those not saved and the redirects. Plainly
        // saved tasks keep none, so their nTexts stays UINT32_MAX.
        if (!row.bSaved || task.nSameAs != UINT32_MAX) {
            row.nTexts = static_cast<uint32_t>(texts.size());
            texts.push_back({m_texts.Keep(task.strAddress), m_texts.Keep(task.strReason)});
        }
    });
    // The task whose file stands for a task, through the redirects met.
    auto final = [&rows](uint32_t nTask) {
        // Follows nSameAs until it leaves the table; the limit of rows.size() steps ends a chain
        // that loops back on itself.
        for (size_t nSteps = 0; rows[nTask].nSameAs < rows.size() && nSteps < rows.size(); ++nSteps)
            nTask = rows[nTask].nSameAs;
        return nTask;
    };
    auto whyOf = [this](const CRow& row) {
        // A task never recorded takes m_openWhy; a recorded one with no reason counts as NotSaved.
        return !row.bRecorded ? m_openWhy : row.why == LeftOut::No ? LeftOut::NotSaved : row.why;
    };

    CTextIndex found;  // the entries by address
    auto addressOf = [this](uint32_t nEntry) { return m_leftOut[nEntry].address; };
    auto entryOf = [&](std::string_view address, const CRow* row, LeftOut why) -> CEntry& {
        // The first row to reach an address sets its reason, status and detail; later rows with
        // the same address reuse that entry.
        if (const uint32_t nFound = found.Find(address, addressOf); nFound != CTextIndex::kNone)
            return m_leftOut[nFound];
        CEntry& entry = m_leftOut.emplace_back();
        entry.address = m_texts.Keep(address);
        entry.why = why;
        if (row) {
            entry.nStatus = row->nStatus;
            entry.detail = texts[row->nTexts].reason;
        }
        found.Insert(static_cast<uint32_t>(m_leftOut.size() - 1), addressOf);
        return entry;
    };
    m_store.ForEachRecorded([&](const CStoredTask& file) {
        // Only saved files that stand for themselves count, so each file is visited and scanned
        // once.
        if (file.fate != CStoredTask::Fate::Saved || file.nSameAs != UINT32_MAX)
            return;
        if (visitFile)
            (*visitFile)(file.strLocalPath, file.strAddress, file.strType);
        uint32_t nReferrer = UINT32_MAX;  // in m_referrers, once this file is shown as one
        for (const CLinkRecord& link : DecodeLinks(file.links)) {
            CEntry* entry = nullptr;
            if (link.nTarget == CTaskTable::kNone) {
                entry = &entryOf(link.strAddress, nullptr, link.why);
            } else if (link.nTarget < rows.size() && !rows[final(link.nTarget)].bSaved) {
                const CRow& target = rows[final(link.nTarget)];
                entry = &entryOf(texts[rows[link.nTarget].nTexts].address, &target, whyOf(target));
            } else {
                continue;
            }
            // Each file once, however many of its links lead there.
            if (entry->nLastReferrer == file.nId)
                continue;
            entry->nLastReferrer = file.nId;
            // Past kShownReferrers only the count grows. The file's local path is kept once in
            // m_referrers and shared by every entry that shows it.
            if (entry->nReferrers == kShownReferrers) {
                entry->nMoreReferrers += 1;
                continue;
            }
            if (nReferrer == UINT32_MAX) {
                nReferrer = static_cast<uint32_t>(m_referrers.size());
                m_referrers.push_back(m_texts.Keep(file.strLocalPath));
            }
            entry->referrers[entry->nReferrers++] = nReferrer;
        }
    });
    // What no saved file links to: a start page that gave nothing, what only pages left
    // out linked to.
    for (const CRow& row : rows)
        if (!row.bSaved && row.nSameAs == UINT32_MAX)
            entryOf(texts[row.nTexts].address, &row, whyOf(row));
}

void CStateReport::ForEachLeftOut(const std::function<void(const CLeftOutAddress&)>& visit)
{
    Collect();
    CLeftOutAddress address;
    // Grouped by reason, then in insertion order, at the cost of one scan of m_leftOut per reason.
    // One CLeftOutAddress is reused between visits.
    for (int nWhy = 0; nWhy < kLeftOutReasons; ++nWhy)
        for (const CEntry& entry : m_leftOut) {
            if (entry.why != static_cast<LeftOut>(nWhy))
                continue;
            address.strAddress = entry.address;
            address.why = entry.why;
            address.nStatus = entry.nStatus;
            address.strDetail = entry.detail;
            address.referrers.clear();
            for (size_t i = 0; i < entry.nReferrers; ++i)
                address.referrers.emplace_back(m_referrers[entry.referrers[i]]);
            address.nMoreReferrers = entry.nMoreReferrers;
            visit(address);
        }
}

std::vector<std::pair<std::string, int64_t>> CStateReport::LeftOutCounts()
{
    Collect();
    std::vector<int64_t> counts(kLeftOutReasons, 0);
    for (const CEntry& entry : m_leftOut)
        counts[static_cast<size_t>(entry.why)] += 1;
    std::vector<std::pair<std::string, int64_t>> named;
    for (int i = 0; i < kLeftOutReasons; ++i)
        if (counts[static_cast<size_t>(i)] > 0)
            named.emplace_back(LeftOutText(static_cast<LeftOut>(i)), counts[static_cast<size_t>(i)]);
    return named;
}

void CStateReport::ForEachEmail(const std::function<void(std::string_view)>& visit)
{
    m_store.ForEachEmails([&](std::string_view emails) {
        // Each block holds newline-separated addresses. "a\nb\n" visits "a" and "b" with no empty
        // last entry, while "a\n\nb" visits an empty one between them.
        for (std::string_view rest = emails; !rest.empty();) {
            const size_t end = rest.find('\n');
            visit(rest.substr(0, end));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
    });
}
