#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Address.h"
#include "CaptureRecords.h"
#include "LinkScanner.h"
#include "Site.h"
#include "TaskTable.h"

struct CCrawlSettings;

// What each link of a page or style sheet becomes, and the tasks it plans. One planner
// serves one site: the site decides which pages are followed.
//
// A link is left exactly as it is when it is empty, only a fragment, or of a scheme
// other than http and https ("mailto:" links are collected when asked). Any other link
// points from where the text is saved to where its target is saved: a target already
// recorded gives its final place (or the site's "_Erreur.htm" when it was not saved);
// a target still open gives its planned place, and the link is "pending" until the
// end of the site; a target that will not be fetched (another site's page, a page past
// the level limit, a type that is not captured) gives "_Erreur.htm".
//
// What is fetched: requisites (pictures, style sheets, scripts, fonts, objects) from any
// server, at the page's level; pages of the site one level deeper, within the level
// limit; other files the page links to at the page's level, from the site, or GIF and
// JPEG pictures from any server, when their type is captured.
class CLinkPlanner {
public:
    // plan(nTask) puts a new task into the frontier at its level; e-mail addresses go to
    // the records. Local paths stay within nMaxLocalPath.
    CLinkPlanner(CTaskTable& tasks, const CSite& site, const CCrawlSettings& settings, CReportLines& records,
                 size_t nMaxLocalPath, std::function<void(uint32_t)> plan);

    // The links of one text: fetched from an address (the first <base href> counts for
    // all its links instead), saved at a local path, found at a level. A text plans at
    // most kMaxNewTasksPerText new tasks: a capture could not save more anyway, and a page
    // of a million links must not cost a task each.
    struct CText {
        CAddress base;
        std::string strLocalPath;
        int nLevel = 0;
        int nNewTasks = 0;
        int64_t nNotFollowed = 0;  // links to new addresses past the cap: to "_Erreur.htm"
    };
    static constexpr int kMaxNewTasksPerText = 100000;
    CText BeginText(const CFoundLinks& links, const CAddress& address, std::string_view localPath,
                    int nLevel) const;

    // A link written while its target's fate is open (nTarget), perhaps with the place
    // it has if its file is saved (bFinal).
    struct CPending {
        uint32_t nTarget = CTaskTable::kNone;
        bool bFinal = false;
    };
    // What one link of the text becomes, the links asked in text order; nothing leaves
    // it as it is.
    std::optional<CLinkEdit> Edit(CText& text, const CFoundLink& link, CPending& pending);

    // The task of a start address (planned if new): a page of level 0.
    uint32_t PlanStart(const CAddress& address);
    // A new task for the address a task's answer redirected to, with that task's level
    // and role, one redirect further.
    uint32_t PlanRedirect(uint32_t nFrom, const CAddress& target);

private:
    uint32_t Target(CText& text, const CFoundLink& link, const CAddress& address);
    uint32_t NewTaskOf(CText& text, const CAddress& address, int nLevel, bool bPage, bool bPicture,
                       std::string_view generatedStem);
    uint32_t NewTask(const CAddress& address, int nLevel, bool bPage, bool bPicture, std::string_view generatedStem);

    CTaskTable& m_tasks;
    const CSite& m_site;
    const CCrawlSettings& m_settings;
    CReportLines& m_records;
    const size_t m_nMaxLocalPath;
    std::function<void(uint32_t)> m_plan;
};
