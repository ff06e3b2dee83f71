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
    task.bRequisite = asked.bRequisite;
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
    if (nKnown == kNone)
        return kNone;
    // A page needs it: it is saved whatever its type, if it was not processed yet.
    CCrawlTask& known = m_tasks[nKnown];
    if (asked.bRequisite && known.state < CCrawlTask::State::Processed)
        known.bRequisite = true;
    m_meet(nKnown, false, asked.why == LeftOut::No ? asked.nLevel : -1);
    return nKnown;
}

uint32_t CLinkPlanner::PlanStart(const CAddress& address)
{
    const CAsked asked{&address, 0, true, false, false, IsDynamic(address) ? "_cgi" : "", LeftOut::No};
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
    const CAsked asked{&target, from.nLevel, from.bPage, from.bPicture, from.bRequisite,
                       !IsDynamic(target) ? "" : from.bPicture ? "_pic" : "_cgi", LeftOut::No};
    if (const uint32_t nKnown = MeetKnown(asked); nKnown != kNone)
        return nKnown;
    const uint8_t nRedirects = static_cast<uint8_t>(from.nRedirects + 1);
    const uint32_t nTask = NewTask(asked);
    m_tasks[nTask].nRedirects = nRedirects;
    m_meet(nTask, true, asked.nLevel);
    return nTask;
}

uint32_t CLinkPlanner::Target(CText& text, const CFoundLink& link, const CAddress& address, LeftOut& why)
{
    std::optional<CAddress> sent;
    const CAsked asked = Ask(text.nLevel, link, address, sent);
    why = asked.why;
    if (const uint32_t nKnown = MeetKnown(asked); nKnown != kNone)
        return nKnown;
    if (asked.why != LeftOut::No)
        return kNone;
    if (text.nNewTasks >= kMaxNewTasksPerText) {
        text.nNotFollowed += 1;
        why = LeftOut::TooManyLinks;
        return kNone;
    }
    text.nNewTasks += 1;
    const uint32_t nTask = NewTask(asked);
    m_meet(nTask, true, asked.nLevel);
    return nTask;
}

LeftOut CLinkPlanner::PageRule(const CAddress& address, int nPageLevel) const
{
    if (!m_site.Contains(address))
        return LeftOut::Outside;
    return nPageLevel < m_settings.nMaxLevels ? LeftOut::No : LeftOut::LevelLimit;
}

CLinkPlanner::CAsked CLinkPlanner::Ask(int nLevel, const CFoundLink& link, const CAddress& address,
                                       std::optional<CAddress>& sent) const
{
    const std::string_view name = address.Name();
    const bool bDynamic = IsDynamic(address);

    // Forms and links with a query whose address a programmed-forms line holds are sent
    // with that line.
    if ((bDynamic || link.role == LinkRole::Form) && !m_settings.strForms.empty())
        if (std::optional<std::string> form = FindProgrammedForm(m_settings.strForms, address.Text()))
            sent = CAddress::Parse(*form);
    const CAddress* asked = sent ? &*sent : &address;

    // Forms, while the programmed-forms list is not empty, are named apart.
    if (link.role == LinkRole::Form && !m_settings.strForms.empty())
        return {asked, nLevel + 1, true, false, false, "cgi", PageRule(address, nLevel + 1)};

    // What a page needs to show or to work comes from any server, whatever its type; a
    // <link> of another relation is one when it names no page.
    const bool bPageLike = bDynamic || LooksLikePage(name);
    if (link.role == LinkRole::Requisite || (link.kind == LinkKind::Related && !bPageLike)) {
        const bool bPicture = IsPicture(link.kind);
        return {asked, nLevel, false, bPicture, true, bDynamic ? (bPicture ? "_pic" : "_cgi") : "", LeftOut::No};
    }

    if (bPageLike)
        return {asked, nLevel + 1, true, false, false, bDynamic ? "_cgi" : "", PageRule(address, nLevel + 1)};
    // Another file the page links to: from the site, or a GIF or JPEG picture from any
    // server, when its type is captured or not known (the answer tells).
    const bool bPicture = name.find(".gif") != std::string_view::npos || name.find(".jpg") != std::string_view::npos;
    LeftOut why = LeftOut::No;
    if (!m_site.Contains(address) && !bPicture)
        why = LeftOut::Outside;
    else if (m_settings.types.TypeOfName(name) < 0 && m_settings.types.KnowsExtension(name))
        why = LeftOut::TypeNotCaptured;
    return {asked, nLevel, false, IsPicture(link.kind), false, "", why};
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

std::string CLinkPlanner::LeftOutLink(std::string_view from, std::string_view address, LeftOut why,
                                      int nStatus) const
{
    if (m_settings.fetch.outsideLinks == OutsideLinks::Original)
        return OriginalLink(address);
    return ErrorPageLink(from, m_site.ErrorPage(), LeftOutCode(why, nStatus), address);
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
    edited.nTarget = Target(text, link, *address, edited.why);
    if (const std::optional<std::string_view> place = PlaceOf(edited))
        return CLinkEdit{LinkText(text.strLocalPath, *place, fragment), std::move(edit.strAddress)};
    const int nStatus = edited.nTarget == kNone ? 0 : m_tasks.Final(edited.nTarget).nStatus;
    edit.strLocal = LeftOutLink(text.strLocalPath, edit.strAddress, edited.why, nStatus);
    edited.bLeftOut = true;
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
    // A link a limit or a rule left out may lead somewhere now.
    std::optional<CAddress> address = CAddress::Parse(link.strAddress);
    if (!address)
        return false;
    CFoundLink found;
    found.role = link.role;
    found.kind = link.kind;
    link.nTarget = Target(text, found, *address, link.why);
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
    if (target.fate != CCrawlTask::Fate::Saved) {
        edited.why = target.why;
        return std::nullopt;
    }
    if (target.state != CCrawlTask::State::Recorded) {
        edited.bPending = true;
        edited.written = CPatch::Written::Final;
    }
    return target.strLocalPath;
}
