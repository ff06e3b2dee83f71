#include "LinkPlanner.h"

#include "CrawlSettings.h"
#include "FileTypes.h"
#include "LocalNames.h"
#include "TextRules.h"

namespace {

constexpr uint32_t kNone = CTaskTable::kNone;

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

bool IsPicture(LinkKind kind)
{
    return kind == LinkKind::Picture || kind == LinkKind::Background;
}

}  // namespace

CLinkPlanner::CLinkPlanner(CTaskTable& tasks, const CSite& site, uint32_t nSite, const CCrawlSettings& settings,
                           size_t nMaxLocalPath, MeetFunction meet)
    : m_tasks(tasks),
      m_site(site),
      m_nSite(nSite),
      m_settings(settings),
      m_nMaxLocalPath(nMaxLocalPath),
      m_meet(std::move(meet))
{
}

uint32_t CLinkPlanner::NewTask(const CAsked& asked)
{
    const CAddress& address = *asked.address;
    CCrawlTask task{address};
    task.nLevel = asked.nLevel;
    task.nSite = m_nSite;
    task.bPage = asked.bPage;
    task.bPicture = asked.bPicture;
    if (!asked.stem.empty()) {
        // Generated names lie in the site's folder, or at the root of another server's.
        task.bGenerated = true;
        const std::string folder = address.Authority() == m_site.Authority() ? m_site.LocalFolder() + "/"
                                                                             : std::string(address.Authority()) + "/";
        std::string extension = asked.bPage ? "htm" : std::string(Extension(address.Name()));
        if (!asked.bPage && !m_settings.types.KnowsExtension(address.Name()))
            extension = asked.bPicture ? "gif" : "";
        task.strLocalPath = GeneratedPath(folder, asked.stem, m_tasks.NextGeneratedNumber(), extension);
    } else {
        task.strLocalPath = LocalPathOf(address, asked.bPage ? NameKind::Page : NameKind::File, m_nMaxLocalPath);
    }
    return m_tasks.Add(std::move(task));
}

uint32_t CLinkPlanner::MeetKnown(const CAsked& asked)
{
    const uint32_t nKnown = m_tasks.Find(asked.address->Text());
    if (nKnown != kNone)
        m_meet(nKnown, false, asked.bFollow ? asked.nLevel : -1);
    return nKnown;
}

uint32_t CLinkPlanner::PlanStart(const CAddress& address)
{
    const CAsked asked{&address, 0, true, false, IsDynamic(address) ? "_cgi" : "", true};
    if (const uint32_t nKnown = MeetKnown(asked); nKnown != kNone)
        return nKnown;
    const uint32_t nTask = NewTask(asked);
    m_tasks[nTask].bStart = true;
    m_meet(nTask, true, 0);
    return nTask;
}

uint32_t CLinkPlanner::PlanRedirect(uint32_t nFrom, const CAddress& target)
{
    const CCrawlTask& from = m_tasks[nFrom];
    const CAsked asked{&target, from.nLevel, from.bPage, from.bPicture,
                       !IsDynamic(target) ? "" : from.bPicture ? "_pic" : "_cgi", true};
    if (const uint32_t nKnown = MeetKnown(asked); nKnown != kNone)
        return nKnown;
    const uint8_t nRedirects = static_cast<uint8_t>(from.nRedirects + 1);
    const uint32_t nTask = NewTask(asked);
    m_tasks[nTask].nRedirects = nRedirects;
    m_meet(nTask, true, asked.nLevel);
    return nTask;
}

uint32_t CLinkPlanner::Target(CText& text, const CFoundLink& link, const CAddress& address)
{
    std::optional<CAddress> sent;
    const CAsked asked = Ask(text.nLevel, link, address, sent);
    if (const uint32_t nKnown = MeetKnown(asked); nKnown != kNone)
        return nKnown;
    if (!asked.bFollow)
        return kNone;
    if (text.nNewTasks >= kMaxNewTasksPerText) {
        text.nNotFollowed += 1;
        return kNone;
    }
    text.nNewTasks += 1;
    const uint32_t nTask = NewTask(asked);
    m_meet(nTask, true, asked.nLevel);
    return nTask;
}

CLinkPlanner::CAsked CLinkPlanner::Ask(int nLevel, const CFoundLink& link, const CAddress& address,
                                       std::optional<CAddress>& sent) const
{
    const std::string_view name = address.Name();

    // Forms, while the programmed-forms list is not empty, are sent with their line.
    if (link.role == LinkRole::Form && !m_settings.strForms.empty()) {
        if (std::optional<std::string> form = FindProgrammedForm(m_settings.strForms, address.Text()))
            sent = CAddress::Parse(*form);
        return {sent ? &*sent : &address, nLevel + 1, true, false, "cgi",
                m_site.Contains(address) && nLevel + 1 < m_settings.nMaxLevels};
    }

    const bool bDynamic = IsDynamic(address);
    if (link.role == LinkRole::Requisite) {
        // What a page needs to show comes from any server; a type known not to be
        // captured is left out, one not known is judged by the answer.
        const bool bPicture = IsPicture(link.kind);
        const bool bFollow =
            bDynamic || m_settings.types.TypeOfName(name) >= 0 || !m_settings.types.KnowsExtension(name);
        return {&address, nLevel, false, bPicture, bDynamic ? (bPicture ? "_pic" : "_cgi") : "", bFollow};
    }

    if (bDynamic || LooksLikePage(name))
        return {&address, nLevel + 1, true, false, bDynamic ? "_cgi" : "",
                m_site.Contains(address) && nLevel + 1 < m_settings.nMaxLevels};
    // Another file the page links to: from the site, or a GIF or JPEG picture from any
    // server, when its type is captured.
    const bool bPicture = name.find(".gif") != std::string_view::npos || name.find(".jpg") != std::string_view::npos;
    return {&address, nLevel, false, IsPicture(link.kind), "",
            (m_site.Contains(address) || bPicture) && m_settings.types.TypeOfName(name) >= 0};
}

bool CLinkPlanner::WouldFollow(int nLevel, const CFoundLink& link, const CAddress& address) const
{
    std::optional<CAddress> sent;
    return Ask(nLevel, link, address, sent).bFollow;
}

CLinkPlanner::CText CLinkPlanner::BeginText(const CFoundLinks& links, const CAddress& address,
                                            std::string_view localPath, int nLevel) const
{
    // The first <base href> sets the address every link resolves against.
    CText text{address, std::string(localPath), nLevel};
    for (const CFoundLink& link : links) {
        if (link.role != LinkRole::Base)
            continue;
        if (std::optional<CAddress> base = address.Resolve(link.value))
            text.base = *base;
        break;
    }
    return text;
}

std::optional<CLinkEdit> CLinkPlanner::Edit(CText& text, const CFoundLink& link, CEdited& edited)
{
    edited = CEdited{};
    // The copy's links are relative to where it lies: its base is itself.
    if (link.role == LinkRole::Base)
        return CLinkEdit{LinkText(text.strLocalPath, text.strLocalPath, ""), text.base.Text()};
    const std::string_view value = link.value;
    if (value.empty() || value.front() == '#')
        return std::nullopt;
    const std::string scheme = LinkScheme(value);
    if (!scheme.empty() && scheme != "http" && scheme != "https") {
        const size_t at = FindNoCase(value, "MAILTO:");
        if (scheme == "mailto" && m_settings.nCollectEmail == 1 && at != std::string_view::npos)
            text.strEmails.append(value.substr(at + 7)).append("\n");
        return std::nullopt;
    }
    std::string fragment;
    std::optional<CAddress> address = text.base.Resolve(value, &fragment);
    if (!address)
        return std::nullopt;

    CLinkEdit edit;
    edit.strAddress = address->Text();
    edited.nTarget = Target(text, link, *address);
    const std::optional<std::string_view> place = PlaceOf(edited);
    edit.strLocal = place ? LinkText(text.strLocalPath, *place, fragment)
                          : LinkText(text.strLocalPath, m_site.ErrorPage(), "");
    return edit;
}

bool CLinkPlanner::Replay(CText& text, CLinkRecord& link, CEdited& edited)
{
    edited = CEdited{};
    if (link.nTarget != kNone) {
        if (link.nTarget < m_tasks.Size()) {
            const CCrawlTask& target = m_tasks[link.nTarget];
            m_meet(link.nTarget, false, target.bPage ? text.nLevel + 1 : text.nLevel);
        }
        return false;
    }
    // A link a limit or a rule left to the error page may lead somewhere now.
    std::optional<CAddress> address = CAddress::Parse(link.strAddress);
    if (!address)
        return false;
    CFoundLink found;
    found.role = link.role;
    found.kind = link.kind;
    link.nTarget = Target(text, found, *address);
    if (link.nTarget == kNone)
        return false;
    edited.nTarget = link.nTarget;
    edited.bPending = true;
    edited.written = CPatch::Written::ErrorPage;
    return true;
}

std::optional<std::string_view> CLinkPlanner::PlaceOf(CEdited& edited) const
{
    if (edited.nTarget == kNone)
        return std::nullopt;
    // What is written depends only on what was processed before, never on how far the
    // disk got; a target whose file is on its way stays pending in case it fails.
    const CCrawlTask& target = m_tasks.Final(edited.nTarget);
    if (target.state < CCrawlTask::State::Processed) {
        edited.bPending = true;
        return m_tasks[edited.nTarget].strLocalPath;
    }
    if (target.fate != CCrawlTask::Fate::Saved)
        return std::nullopt;
    if (target.state != CCrawlTask::State::Recorded) {
        edited.bPending = true;
        edited.written = CPatch::Written::Final;
    }
    return target.strLocalPath;
}
