#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Address.h"
#include "CrawlFilters.h"
#include "LinkScanner.h"
#include "Site.h"
#include "TaskRecord.h"
#include "TaskTable.h"

struct CCrawlSettings;

// What each link of a page or style sheet becomes, and the tasks it plans. One planner
// serves one site: the site decides which pages are followed.
//
// A link is left exactly as it is when it is empty, only a fragment, or of a scheme
// other than http and https ("mailto:" links are collected when asked). Any other link
// points from where the text is saved to where its target is saved: a target already
// recorded gives its final place; a target still open gives its planned place, and the
// link is "pending" until the end of the site. A link to what the copy does not hold
// (a target not saved, or one that will not be fetched: another site's page, a page past
// the level limit, a type that is not captured) leads to the site's "_Erreur.htm" with
// the reason and the address in its fragment, or, as the settings ask, to the original
// address itself.
//
// What is fetched: requisites (pictures, style sheets, scripts, fonts, objects, and the
// files a <link> names that are no pages: icons, manifests, search descriptions) from
// any server, at the page's level, whatever their type; pages of the site one level
// deeper, within the level limit; other files the page links to at the page's level,
// from the site, or GIF and JPEG pictures from any server, when their type is captured
// (a type the table does not know is told by the answer). A programmed form whose line
// holds the address of a form or of a link with a query is sent instead.
class CLinkPlanner {
public:
    // meet(nTask, bNew, nLevel) is told of every task a link leads to, once per link: a
    // new one, or a known one with the level the link would give it (-1: the rules would
    // not follow the link now). New tasks belong to the site numbered nSite. Local paths
    // stay within nMaxLocalPath.
    using MeetFunction = std::function<void(uint32_t nTask, bool bNew, int nLevel)>;
    CLinkPlanner(CTaskTable& tasks, const CSite& site, uint32_t nSite, const CCrawlSettings& settings,
                 size_t nMaxLocalPath, MeetFunction meet);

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
        std::string strEmails = {};  // of its mailto: links when asked, one a line
    };
    static constexpr int kMaxNewTasksPerText = 100000;
    CText BeginText(const CFoundLinks& links, const CAddress& address, std::string_view localPath,
                    int nLevel) const;

    // Where an edited link leads (nTarget; kNone: a rule left it out, for `why`), and
    // whether it was written while its target's fate was open (bPending), and how.
    struct CEdited {
        uint32_t nTarget = CTaskTable::kNone;
        LeftOut why = LeftOut::No;
        bool bPending = false;
        CPatch::Written written = CPatch::Written::Planned;
        // Written as a left-out link (the error page, or the original address): its "#..."
        // is not a fragment of the target's.
        bool bLeftOut = false;
    };
    // What one link of the text becomes, the links asked in text order; nothing leaves
    // it as it is.
    std::optional<CLinkEdit> Edit(CText& text, const CFoundLink& link, CEdited& edited);
    // A link of a text processed by an earlier run, met again without fetching the text:
    // its target is met as a link's would be; one that led to the error page is decided
    // anew. True when it leads elsewhere now: written as the error page, it is pending.
    bool Replay(CText& text, CLinkRecord& link, CEdited& edited);

    // The task of a start address (planned if new): a page of level 0.
    uint32_t PlanStart(const CAddress& address);
    // A new task for the address a task's answer redirected to, with that task's level
    // and role, one redirect further.
    uint32_t PlanRedirect(uint32_t nFrom, const CAddress& target);

    // The link from the text at `from` to an address the copy does not hold, for why
    // (nStatus: the answer's, for NotFound): to the error page, or the address itself.
    std::string LeftOutLink(std::string_view from, std::string_view address, LeftOut why, int nStatus) const;

private:
    // What a link asks for an address: a task at a level, a page or not, from a picture's
    // link or not, a requisite or not, named after the stem when generated; why the rules
    // leave the link out (No: they follow it).
    struct CAsked {
        const CAddress* address;
        int nLevel;
        bool bPage;
        bool bPicture;
        bool bRequisite;
        std::string_view stem;
        LeftOut why;
    };
    CAsked Ask(int nLevel, const CFoundLink& link, const CAddress& address, std::optional<CAddress>& sent) const;
    // Why a page at that level is not followed (No: it is).
    LeftOut PageRule(const CAddress& address, int nPageLevel) const;
    uint32_t Target(CText& text, const CFoundLink& link, const CAddress& address, LeftOut& why);
    // The known task of the address asked, met; kNone when it is not known.
    uint32_t MeetKnown(const CAsked& asked);
    uint32_t NewTask(const CAsked& asked);
    // Where the link of an edit is written to lead (nothing: the error page), noting
    // whether it stays pending.
    std::optional<std::string_view> PlaceOf(CEdited& edited) const;

    CTaskTable& m_tasks;
    const CSite& m_site;
    const uint32_t m_nSite;
    const CCrawlSettings& m_settings;
    const size_t m_nMaxLocalPath;
    MeetFunction m_meet;
};
