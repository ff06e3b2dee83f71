#include "LinkPlanner.h"

#include "CaptureRecords.h"
#include "CrawlState.h"
#include "FileTypes.h"
#include "Frontier.h"
#include "LocalNames.h"
#include "TextRules.h"

namespace {

constexpr uint32_t kNone = CFrontier::kNone;

// An address whose answer a program computes: it gets a generated name.
bool IsDynamic(const CAddress& address)
{
    return address.HasQuery() || FindNoCase(address.Path(), ".exe/") != std::string_view::npos ||
           FindNoCase(address.Path(), ".cgi/") != std::string_view::npos;
}

// A page-like name: a page's, a folder's, one without extension, or a server page's.
bool LooksLikePage(std::string_view name)
{
    return name.empty() || IsPageName(name) || Extension(name).empty() || IsServerPageName(name);
}

bool IsPicture(int nKind)
{
    return nKind == 4 || nKind == 5;
}

}  // namespace

CLinkPlanner::CLinkPlanner(CCrawlState& state, const CCrawlSettings& settings, std::function<void(uint32_t)> plan)
    : m_state(state), m_settings(settings), m_plan(std::move(plan))
{
    const std::string& site = state.g_strSiteFolder;
    const size_t slash = site.find('/');
    m_strSiteAuthority = site.substr(0, slash);
    m_strSitePath = slash == std::string::npos ? std::string() : site.substr(slash);
}

bool CLinkPlanner::InSite(const CAddress& address) const
{
    // http and https of one server are one site; a sibling folder whose name extends
    // the start folder's name counts as within it.
    return address.Authority() == m_strSiteAuthority && address.Path().starts_with(m_strSitePath);
}

std::string CLinkPlanner::ErrorPage() const
{
    return m_state.g_strSiteFolder + "/_Erreur.htm";
}

uint32_t CLinkPlanner::NewTask(const CAddress& address, std::string_view key, int nLevel, int nKind, bool bPage,
                               std::string_view generatedStem)
{
    CCrawlTask task;
    task.strAddress = key;
    task.nLevel = nLevel;
    task.bPage = bPage;
    if (!generatedStem.empty()) {
        // Generated names lie in the site's folder, or at the root of another server's.
        task.bGenerated = true;
        const std::string folder = address.Authority() == m_strSiteAuthority ? m_state.g_strSiteFolder + "/"
                                                                             : std::string(address.Authority()) + "/";
        std::string extension = bPage ? "htm" : std::string(Extension(address.Name()));
        if (!bPage && !m_settings.types.KnowsExtension(address.Name()))
            extension = IsPicture(nKind) ? "gif" : "";
        task.strLocalPath = GeneratedPath(folder, generatedStem, m_state.g_nGenName++, extension);
    } else {
        task.strLocalPath = LocalPathOf(address, bPage ? NameKind::Page : NameKind::File, MaxLocalPath(m_state.g_strDestRoot));
    }
    const uint32_t nTask = m_state.Tasks().Add(std::move(task));
    m_plan(nTask);
    return nTask;
}

uint32_t CLinkPlanner::PlanStart(const CAddress& address)
{
    const uint32_t nKnown = m_state.Tasks().Find(address.Text());
    if (nKnown != kNone)
        return nKnown;
    const uint32_t nTask = NewTask(address, address.Text(), 0, 2, true, IsDynamic(address) ? "_cgi" : "");
    m_state.Tasks()[nTask].bStart = true;
    return nTask;
}

uint32_t CLinkPlanner::Target(const CFoundLink& link, const CAddress& address, int nLevel)
{
    CFrontier& tasks = m_state.Tasks();
    const std::string_view name = address.Name();

    // Forms, while the programmed-forms list is not empty, are sent with their line.
    if (link.role == LinkRole::Form && !m_state.g_strProgramList.empty()) {
        std::optional<CAddress> sent;
        if (std::optional<std::string> form = FindProgrammedForm(m_state.g_strProgramList, address.Text()))
            sent = CAddress::Parse(*form);
        const CAddress& fetched = sent ? *sent : address;
        if (const uint32_t nKnown = tasks.Find(fetched.Text()); nKnown != kNone)
            return nKnown;
        if (!InSite(address) || nLevel + 1 >= m_settings.nMaxLevels)
            return kNone;
        return NewTask(fetched, fetched.Text(), nLevel + 1, link.nKind, true, "cgi");
    }

    if (const uint32_t nKnown = tasks.Find(address.Text()); nKnown != kNone)
        return nKnown;
    const bool bDynamic = IsDynamic(address);
    if (link.role == LinkRole::Requisite) {
        // What a page needs to show comes from any server; a type known not to be
        // captured is left out, one not known is judged by the answer.
        if (m_settings.types.TypeOfName(name) < 0 && m_settings.types.KnowsExtension(name) && !bDynamic)
            return kNone;
        return NewTask(address, address.Text(), nLevel, link.nKind, false,
                       bDynamic ? (IsPicture(link.nKind) ? "_pic" : "_cgi") : "");
    }

    if (bDynamic || LooksLikePage(name)) {
        if (!InSite(address) || nLevel + 1 >= m_settings.nMaxLevels)
            return kNone;
        return NewTask(address, address.Text(), nLevel + 1, link.nKind, true, bDynamic ? "_cgi" : "");
    }
    // Another file the page links to: from the site, or a GIF or JPEG picture from any
    // server, when its type is captured.
    const bool bPicture = name.find(".gif") != std::string_view::npos || name.find(".jpg") != std::string_view::npos;
    if ((!InSite(address) && !bPicture) || m_settings.types.TypeOfName(name) < 0)
        return kNone;
    return NewTask(address, address.Text(), nLevel, link.nKind, false, "");
}

std::optional<CLinkEdit> CLinkPlanner::Edit(const CFoundLink& link, const CAddress& base, std::string_view localPath,
                                            int nLevel, uint32_t& nPending, bool& bFinal)
{
    nPending = kNone;
    bFinal = false;
    const std::string& value = link.strValue;
    if (value.empty() || value.front() == '#')
        return std::nullopt;
    const std::string scheme = LinkScheme(value);
    if (!scheme.empty() && scheme != "http" && scheme != "https") {
        if (scheme == "mailto" && m_settings.nCollectEmail == 1)
            RecordEmail(m_state, value);
        return std::nullopt;
    }
    std::string fragment;
    std::optional<CAddress> address = base.Resolve(value, &fragment);
    if (!address)
        return std::nullopt;

    CLinkEdit edit;
    edit.strAddress = address->Text();
    const uint32_t nTask = Target(link, *address, nLevel);
    const CFrontier& tasks = m_state.Tasks();
    if (nTask == kNone) {
        edit.strLocal = LinkText(localPath, ErrorPage(), "");
        return edit;
    }
    // What is written depends only on what was processed before, never on how far the
    // disk got; a target whose file is on its way stays pending in case it fails.
    const CCrawlTask& target = tasks.Final(nTask);
    if (target.state < CCrawlTask::State::Processed) {
        nPending = nTask;
        edit.strLocal = LinkText(localPath, tasks[nTask].strLocalPath, fragment);
    } else if (target.fate == CCrawlTask::Fate::Saved) {
        if (target.state != CCrawlTask::State::Recorded) {
            nPending = nTask;
            bFinal = true;
        }
        edit.strLocal = LinkText(localPath, target.strLocalPath, fragment);
    } else {
        edit.strLocal = LinkText(localPath, ErrorPage(), "");
    }
    return edit;
}

CLinkPlanner::CPlanned CLinkPlanner::Plan(const std::vector<CFoundLink>& links, const CAddress& address,
                                          std::string_view localPath, int nLevel)
{
    // The first <base href> sets the address every link resolves against.
    CAddress base = address;
    for (const CFoundLink& link : links) {
        if (link.role != LinkRole::Base)
            continue;
        if (std::optional<CAddress> baseAddress = address.Resolve(link.strValue))
            base = *baseAddress;
        break;
    }

    CPlanned planned;
    planned.edits.reserve(links.size());
    planned.pending.reserve(links.size());
    planned.final.reserve(links.size());
    for (const CFoundLink& link : links) {
        uint32_t nPending = kNone;
        bool bFinal = false;
        if (link.role == LinkRole::Base) {
            // The copy's links are relative to where it lies: its base is itself.
            planned.edits.push_back(CLinkEdit{LinkText(localPath, localPath, ""), base.Text()});
        } else {
            planned.edits.push_back(Edit(link, base, localPath, nLevel, nPending, bFinal));
        }
        planned.pending.push_back(nPending);
        planned.final.push_back(bFinal);
    }
    return planned;
}
