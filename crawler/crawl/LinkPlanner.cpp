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

CLinkPlanner::CLinkPlanner(CTaskTable& tasks, const CSite& site, const CCrawlSettings& settings,
                           CReportLines& records, size_t nMaxLocalPath, std::function<void(uint32_t)> plan)
    : m_tasks(tasks),
      m_site(site),
      m_settings(settings),
      m_records(records),
      m_nMaxLocalPath(nMaxLocalPath),
      m_plan(std::move(plan))
{
}

uint32_t CLinkPlanner::NewTask(const CAddress& address, int nLevel, bool bPage, bool bPicture,
                               std::string_view generatedStem)
{
    CCrawlTask task{address};
    task.nLevel = nLevel;
    task.bPage = bPage;
    task.bPicture = bPicture;
    if (!generatedStem.empty()) {
        // Generated names lie in the site's folder, or at the root of another server's.
        task.bGenerated = true;
        const std::string folder = address.Authority() == m_site.Authority() ? m_site.LocalFolder() + "/"
                                                                             : std::string(address.Authority()) + "/";
        std::string extension = bPage ? "htm" : std::string(Extension(address.Name()));
        if (!bPage && !m_settings.types.KnowsExtension(address.Name()))
            extension = bPicture ? "gif" : "";
        task.strLocalPath = GeneratedPath(folder, generatedStem, m_tasks.NextGeneratedNumber(), extension);
    } else {
        task.strLocalPath = LocalPathOf(address, bPage ? NameKind::Page : NameKind::File, m_nMaxLocalPath);
    }
    const uint32_t nTask = m_tasks.Add(std::move(task));
    m_plan(nTask);
    return nTask;
}

uint32_t CLinkPlanner::PlanStart(const CAddress& address)
{
    const uint32_t nKnown = m_tasks.Find(address.Text());
    if (nKnown != kNone)
        return nKnown;
    const uint32_t nTask = NewTask(address, 0, true, false, IsDynamic(address) ? "_cgi" : "");
    m_tasks[nTask].bStart = true;
    return nTask;
}

uint32_t CLinkPlanner::PlanRedirect(uint32_t nFrom, const CAddress& target)
{
    const CCrawlTask& from = m_tasks[nFrom];
    const std::string_view stem = !IsDynamic(target) ? "" : from.bPicture ? "_pic" : "_cgi";
    const uint32_t nTask = NewTask(target, from.nLevel, from.bPage, from.bPicture, stem);
    m_tasks[nTask].nRedirects = static_cast<uint8_t>(m_tasks[nFrom].nRedirects + 1);
    return nTask;
}

uint32_t CLinkPlanner::NewTaskOf(CText& text, const CAddress& address, int nLevel, bool bPage, bool bPicture,
                                 std::string_view generatedStem)
{
    if (text.nNewTasks >= kMaxNewTasksPerText) {
        text.nNotFollowed += 1;
        return kNone;
    }
    text.nNewTasks += 1;
    return NewTask(address, nLevel, bPage, bPicture, generatedStem);
}

uint32_t CLinkPlanner::Target(CText& text, const CFoundLink& link, const CAddress& address)
{
    const std::string_view name = address.Name();
    const int nLevel = text.nLevel;

    // Forms, while the programmed-forms list is not empty, are sent with their line.
    if (link.role == LinkRole::Form && !m_settings.strForms.empty()) {
        std::optional<CAddress> sent;
        if (std::optional<std::string> form = FindProgrammedForm(m_settings.strForms, address.Text()))
            sent = CAddress::Parse(*form);
        const CAddress& fetched = sent ? *sent : address;
        if (const uint32_t nKnown = m_tasks.Find(fetched.Text()); nKnown != kNone)
            return nKnown;
        if (!m_site.Contains(address) || nLevel + 1 >= m_settings.nMaxLevels)
            return kNone;
        return NewTaskOf(text, fetched, nLevel + 1, true, false, "cgi");
    }

    if (const uint32_t nKnown = m_tasks.Find(address.Text()); nKnown != kNone)
        return nKnown;
    const bool bDynamic = IsDynamic(address);
    if (link.role == LinkRole::Requisite) {
        // What a page needs to show comes from any server; a type known not to be
        // captured is left out, one not known is judged by the answer.
        if (m_settings.types.TypeOfName(name) < 0 && m_settings.types.KnowsExtension(name) && !bDynamic)
            return kNone;
        const bool bPicture = IsPicture(link.kind);
        return NewTaskOf(text, address, nLevel, false, bPicture, bDynamic ? (bPicture ? "_pic" : "_cgi") : "");
    }

    if (bDynamic || LooksLikePage(name)) {
        if (!m_site.Contains(address) || nLevel + 1 >= m_settings.nMaxLevels)
            return kNone;
        return NewTaskOf(text, address, nLevel + 1, true, false, bDynamic ? "_cgi" : "");
    }
    // Another file the page links to: from the site, or a GIF or JPEG picture from any
    // server, when its type is captured.
    const bool bPicture = name.find(".gif") != std::string_view::npos || name.find(".jpg") != std::string_view::npos;
    if ((!m_site.Contains(address) && !bPicture) || m_settings.types.TypeOfName(name) < 0)
        return kNone;
    return NewTaskOf(text, address, nLevel, false, IsPicture(link.kind), "");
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

std::optional<CLinkEdit> CLinkPlanner::Edit(CText& text, const CFoundLink& link, CPending& pending)
{
    pending = CPending{};
    // The copy's links are relative to where it lies: its base is itself.
    if (link.role == LinkRole::Base)
        return CLinkEdit{LinkText(text.strLocalPath, text.strLocalPath, ""), text.base.Text()};
    const std::string_view value = link.value;
    if (value.empty() || value.front() == '#')
        return std::nullopt;
    const std::string scheme = LinkScheme(value);
    if (!scheme.empty() && scheme != "http" && scheme != "https") {
        if (scheme == "mailto" && m_settings.nCollectEmail == 1)
            RecordEmail(m_records, value);
        return std::nullopt;
    }
    std::string fragment;
    std::optional<CAddress> address = text.base.Resolve(value, &fragment);
    if (!address)
        return std::nullopt;

    CLinkEdit edit;
    edit.strAddress = address->Text();
    const uint32_t nTask = Target(text, link, *address);
    if (nTask == kNone) {
        edit.strLocal = LinkText(text.strLocalPath, m_site.ErrorPage(), "");
        return edit;
    }
    // What is written depends only on what was processed before, never on how far the
    // disk got; a target whose file is on its way stays pending in case it fails.
    const CCrawlTask& target = m_tasks.Final(nTask);
    if (target.state < CCrawlTask::State::Processed) {
        pending.nTarget = nTask;
        edit.strLocal = LinkText(text.strLocalPath, m_tasks[nTask].strLocalPath, fragment);
    } else if (target.fate == CCrawlTask::Fate::Saved) {
        if (target.state != CCrawlTask::State::Recorded) {
            pending.nTarget = nTask;
            pending.bFinal = true;
        }
        edit.strLocal = LinkText(text.strLocalPath, target.strLocalPath, fragment);
    } else {
        edit.strLocal = LinkText(text.strLocalPath, m_site.ErrorPage(), "");
    }
    return edit;
}
