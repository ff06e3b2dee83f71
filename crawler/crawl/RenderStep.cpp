#include "RenderStep.h"

#include <algorithm>
#include <unordered_set>

#include "CrawlState.h"
#include "Fetch.h"
#include "FileHash.h"
#include "FileTypes.h"
#include "LinkPlanner.h"
#include "TextRules.h"

namespace {

using Clock = std::chrono::steady_clock;
using Outcome = CRenderAnswer::Outcome;

CRenderAnswer Refused()
{
    return {Outcome::Refused};
}

CRenderAnswer FailedAnswer()
{
    return {Outcome::Failed};
}

CRenderAnswer Answered(int nStatus, std::string strContentType = {}, std::string strBody = {})
{
    return {Outcome::Answered, nStatus, std::move(strContentType), {}, std::move(strBody)};
}

CRenderAnswer Redirect(int nStatus, std::string strTo)
{
    return {Outcome::Answered, nStatus, {}, std::move(strTo), {}};
}

// A saved text with the local name of each of its links (in text order, at their places)
// replaced by the address it stands for, its "#..." kept: the text as its server gave it,
// for the browser, which reads it at that address.
std::string WithAddresses(const std::string& text, const std::vector<CLinkRecord>& links, const CTaskTable& tasks)
{
    std::string out;
    size_t nDone = 0;
    for (const CLinkRecord& link : links) {
        if (link.nLength == 0 || link.nStart < nDone || link.nTail > link.nLength ||
            size_t{link.nStart} + link.nLength > text.size())
            continue;
        out.append(text, nDone, link.nStart - nDone);
        out += link.nTarget < tasks.Size() ? tasks[link.nTarget].address.Text() : link.strAddress;
        nDone = size_t{link.nStart} + link.nLength - link.nTail;
    }
    return out.append(text, nDone);
}

// One record for every place a link leads to, in the order first met.
void AddRecord(std::vector<CLinkRecord>& records, const CFoundLink& link, const CLinkPlanner::CEdited& edited,
               const std::string& address)
{
    const uint32_t nTarget = edited.nTarget;
    const auto same = [&](const CLinkRecord& record) {
        return nTarget != CTaskTable::kNone ? record.nTarget == nTarget : record.strAddress == address;
    };
    if (std::any_of(records.begin(), records.end(), same))
        return;
    CLinkRecord& record = records.emplace_back();
    record.nTarget = nTarget;
    record.role = link.role;
    record.kind = link.kind;
    if (nTarget == CTaskTable::kNone) {
        record.why = edited.why;
        record.strAddress = address;
    }
}

// Whether an edited link leads to a file of the copy, or one on its way: not to the error
// page, nor to its address.
bool LeadsIntoCopy(const CLinkPlanner::CEdited& edited, const CTaskTable& tasks)
{
    return edited.bPending ||
           (edited.nTarget != CTaskTable::kNone && tasks.Final(edited.nTarget).fate == CCrawlTask::Fate::Saved);
}

std::string Seconds(std::chrono::milliseconds time)
{
    const int64_t n = time.count();
    return n % 1000 == 0 ? std::to_string(n / 1000) + " s" : std::to_string(n) + " ms";
}

}  // namespace

CRenderStep::CRenderStep(CCrawlState& state, CLinkPlanner& planner, CRules rules)
    : m_state(state), m_renderer(*state.renderer), m_planner(planner), m_rules(std::move(rules))
{
}

CRenderStep::~CRenderStep()
{
    m_renderer.Drop();
    if (FetchesRunning())
        m_state.transfers.StopAll();
}

bool CRenderStep::FetchesRunning() const
{
    const auto running = [](const CHeldFetch& held) { return !held.Ended(); };
    return std::any_of(m_held.begin(), m_held.end(), [&](const auto& entry) { return running(*entry.second); }) ||
           std::any_of(m_handed.begin(), m_handed.end(), [&](const auto& held) { return running(*held); });
}

bool CRenderStep::Begin(uint32_t nTask, CFetch& fetch)
{
    m_fetches[nTask] = &fetch;
    const auto held = m_held.find(m_state.tasks[nTask].address.Text());
    if (held == m_held.end())
        return false;
    std::unique_ptr<CHeldFetch> taken = std::move(held->second);
    m_held.erase(held);
    const bool bHanded = taken->HandTo(fetch);
    if (!taken->Ended())
        m_handed.push_back(std::move(taken));  // its transfer still tells it what comes
    return bHanded;
}

void CRenderStep::End(uint32_t nTask)
{
    m_fetches.erase(nTask);
    m_rendering.erase(nTask);
    m_results.erase(nTask);
}

bool CRenderStep::Ready(uint32_t nTask)
{
    const auto it = m_fetches.find(nTask);
    if (it == m_fetches.end() || !it->second->bEnded)
        return true;
    const CFetch& fetch = *it->second;
    // A page too large to be scanned is saved as it came, unrendered.
    if (fetch.outcome != CFetch::Outcome::Fetched || fetch.kind != BodyKind::Html || fetch.pFile)
        return true;
    if (m_results.contains(nTask))
        return true;
    if (!m_rendering.contains(nTask))
        StartRender(nTask);
    return false;
}

void CRenderStep::StartRender(uint32_t nTask)
{
    m_rendering.insert(nTask);
    m_renderer.Render(m_state.tasks[nTask].address, *this,
                      [this, nTask](CRenderResult result) { m_results[nTask] = std::move(result); });
}

bool CRenderStep::Run(Clock::time_point deadline)
{
    const Clock::time_point next = std::min(deadline, Pump());
    if (m_state.transfers.Count() > 0)
        return m_state.transfers.Run(next);
    m_renderer.Wait(next);
    return true;
}

Clock::time_point CRenderStep::Pump()
{
    for (const auto& [nTask, fetch] : m_fetches)
        if (fetch->bEnded && !m_rendering.contains(nTask))
            Ready(nTask);
    Clock::time_point next = m_renderer.Pump();

    m_bWaitsOnDisk = false;
    std::vector<CWaiting> waiting = std::exchange(m_waiting, {});
    for (CWaiting& request : waiting) {
        if (std::optional<CRenderAnswer> answer = TryAnswer(request.address))
            request.done(std::move(*answer));
        else
            m_waiting.push_back(std::move(request));
    }
    std::erase_if(m_handed, [](const std::unique_ptr<CHeldFetch>& held) { return held->Ended(); });
    if (m_bWaitsOnDisk)
        next = std::min(next, Clock::now() + kDiskPoll);
    return next;
}

void CRenderStep::Fetch(const CAddress& address, std::function<void(CRenderAnswer)> done)
{
    if (std::optional<CRenderAnswer> answer = TryAnswer(address))
        done(std::move(*answer));
    else
        m_waiting.push_back({address, std::move(done)});
}

std::optional<CRenderAnswer> CRenderStep::TryAnswer(const CAddress& address)
{
    const std::string& url = address.Text();
    const uint32_t nTask = m_state.tasks.Find(url);
    if (const auto held = m_held.find(url); held != m_held.end()) {
        if (!held->second->Ended())
            return std::nullopt;
        return AnswerOfHeld(nTask, *held->second);
    }
    if (nTask != CTaskTable::kNone) {
        if (const auto fetch = m_fetches.find(nTask); fetch != m_fetches.end()) {
            if (!fetch->second->bEnded)
                return std::nullopt;
            return AnswerOfFetch(nTask, *fetch->second);
        }
        switch (m_state.tasks[nTask].state) {
        case CCrawlTask::State::Planned:
            break;  // fetched now, for the task to take
        case CCrawlTask::State::Started:
            return Refused();  // begun without a fetch: robots.txt disallows it
        case CCrawlTask::State::Processed:
            m_bWaitsOnDisk = true;  // recorded once its file is whole on the disk
            return std::nullopt;
        case CCrawlTask::State::Recorded:
            return AnswerOfRecorded(nTask);
        }
    }

    const std::optional<bool> allowed = m_rules.allows(address);
    if (!allowed)
        return std::nullopt;  // its robots.txt is on its way
    // What a page needs is taken whatever its type: only robots.txt and the limits refuse it.
    if (!*allowed || !m_rules.goesOn())
        return Refused();
    if (HeldBytes() >= kMaxHeldBytes)
        return FailedAnswer();
    // A body the task's fetch would take whole, and the browser too: one byte more than
    // the task's limit tells the task it is too large.
    const int64_t nReadLimit = m_state.settings.lMaxFileSize + 20000;
    auto held = std::make_unique<CHeldFetch>(
        std::min(static_cast<size_t>(std::max<int64_t>(nReadLimit, 0)) + 1, CRenderer::kMaxAnswerBytes));
    CTransferRequest request = nTask != CTaskTable::kNone ? m_rules.requestOf(nTask) : CTransferRequest{};
    request.nOrder = 0;  // a page waits for it: before the tasks started ahead
    m_state.transfers.Add(address, *held, request);
    m_held.emplace(url, std::move(held));
    return std::nullopt;
}

CRenderAnswer CRenderStep::AnswerOfFetch(uint32_t nTask, const CFetch& fetch)
{
    const int nStatus = static_cast<int>(fetch.answer.nStatus);
    switch (fetch.outcome) {
    case CFetch::Outcome::Fetched: {
        if (!fetch.pFile)
            return Answered(nStatus, fetch.answer.strContentType, fetch.strContent);
        CRenderAnswer answer = Answered(nStatus, fetch.answer.strContentType);
        CFd file = fetch.pFile->OpenToRead();
        if (!file || file.ReadUpTo(CRenderer::kMaxAnswerBytes, answer.strBody) != 0)
            return FailedAnswer();
        return answer;
    }
    case CFetch::Outcome::NotModified:
        return AnswerOfCopy(nTask);
    case CFetch::Outcome::Redirected:
        return Redirect(nStatus, fetch.answer.strRedirect);
    case CFetch::Outcome::Unresolved:
        return Answered(nStatus);
    case CFetch::Outcome::Running:
    case CFetch::Outcome::TooLarge:
    case CFetch::Outcome::Failed:
    case CFetch::Outcome::WriteFailed:
    case CFetch::Outcome::Stopped:
        break;
    }
    return FailedAnswer();
}

CRenderAnswer CRenderStep::AnswerOfHeld(uint32_t nTask, const CHeldFetch& held)
{
    if (held.End().result != CTransferEnd::Done || !held.Head() || held.Cut())
        return FailedAnswer();
    const CHttpAnswer& head = *held.Head();
    const int nStatus = static_cast<int>(head.nStatus);
    if (nStatus == 304 && nTask != CTaskTable::kNone)
        return AnswerOfCopy(nTask);
    if (head.IsRedirect())
        return Redirect(nStatus, head.strRedirect);
    return Answered(nStatus, head.strContentType, held.Body());
}

CRenderAnswer CRenderStep::AnswerOfRecorded(uint32_t nTask)
{
    const CCrawlTask& task = m_state.tasks[nTask];
    if (task.nSameAs != CTaskTable::kNone)
        return Redirect(task.nStatus != 0 ? task.nStatus : 302, m_state.tasks[task.nSameAs].address.Text());
    if (task.fate == CCrawlTask::Fate::Saved)
        return AnswerOfCopy(nTask);
    switch (task.why) {
    case LeftOut::NotFound:
        return Answered(task.nStatus);
    case LeftOut::NoAnswer:
    case LeftOut::NotSaved:
    case LeftOut::Stopped:
        return FailedAnswer();
    default:
        return Refused();  // the crawl's rules left a good answer out
    }
}

CRenderAnswer CRenderStep::AnswerOfCopy(uint32_t nTask)
{
    const CCrawlTask& task = m_state.tasks[nTask];
    CFd file = m_state.destination.OpenToRead(task.strLocalPath);
    std::string text;
    if (!file || file.ReadUpTo(CRenderer::kMaxAnswerBytes, text) != 0 || text.size() > CRenderer::kMaxAnswerBytes)
        return FailedAnswer();
    std::string type = m_state.settings.types.ContentOfName(LastComponent(task.strLocalPath));
    const std::string media = MediaType(type);
    if (media != "text/html" && media != "text/css")
        return Answered(200, std::move(type), std::move(text));
    // A scanned text: its links are kept in the state, which must hold its record.
    std::optional<CStoredTask> stored = m_state.store.Task(nTask);
    if (!stored || stored->state != CStoredTask::State::Recorded) {
        m_state.Settle();
        stored = m_state.store.Task(nTask);
    }
    const std::vector<CLinkRecord> links = DecodeLinks(stored ? std::string_view(stored->links) : std::string_view());
    return Answered(200, std::move(type), links.empty() ? std::move(text) : WithAddresses(text, links, m_state.tasks));
}

size_t CRenderStep::HeldBytes() const
{
    size_t nBytes = 0;
    for (const auto& [url, held] : m_held)
        nBytes += held->Size();
    return nBytes;
}

CRenderStep::CApplied CRenderStep::Apply(uint32_t nTask, CFetch& fetch)
{
    CApplied applied;
    const auto it = m_results.find(nTask);
    if (it == m_results.end())
        return applied;
    CRenderResult result = std::move(it->second);
    m_results.erase(it);
    const CCrawlTask& task = m_state.tasks[nTask];

    std::optional<CAddress> document = CAddress::Parse(result.strDocumentUrl);
    CLinkPlanner::CEdited edited;
    bool bWorksAsServed = !result.bFetchedData;
    const CFoundLinks rendered = ScanHtml(result.strDocument);
    CLinkPlanner::CText text =
        m_planner.BeginText(rendered, document ? *document : task.address, task.strLocalPath, task.nLevel);
    if (result.end != CRenderResult::End::Failed) {
        // A link that the page as served holds is written into its copy; one that its
        // scripts wrote to a file of the copy works from disk only when it reads there as
        // written. One to what the copy lacks leads nowhere from disk either way.
        const CFoundLinks served = ScanHtml(fetch.strContent);
        std::unordered_set<std::string_view> servedValues;
        for (const CFoundLink& link : served)
            servedValues.insert(link.value);
        for (const CFoundLink& link : rendered) {
            if (link.role == LinkRole::Base)
                continue;
            const std::optional<CLinkEdit> edit = m_planner.Edit(text, link, edited);
            if (!edit)
                continue;
            if (LeadsIntoCopy(edited, m_state.tasks) && edit->strLocal != link.value &&
                !servedValues.contains(link.value))
                bWorksAsServed = false;
            AddRecord(applied.links, link, edited, edit->strAddress);
        }
    }
    // What the scripts loaded is part of the copy, as the page's requisites; so is the
    // data they asked for, unless the bound cut them short (they may ask for ever). Where
    // they sent the page is a link to a page.
    const auto plan = [&](const std::vector<std::string>& urls, LinkRole role, LinkKind kind) {
        for (const std::string& url : urls) {
            CFoundLink link;
            link.role = role;
            link.kind = kind;
            link.value = url;
            if (const std::optional<CLinkEdit> edit = m_planner.Edit(text, link, edited))
                AddRecord(applied.links, link, edited, edit->strAddress);
        }
    };
    plan(result.requested, LinkRole::Requisite, LinkKind::OtherSource);
    if (result.end == CRenderResult::End::Settled)
        plan(result.data, LinkRole::Requisite, LinkKind::OtherSource);
    plan(result.pages, LinkRole::Page, LinkKind::Href);

    if (result.end == CRenderResult::End::Settled && (!document || document->Text() != task.address.Text())) {
        // A document that stands for another address (history.pushState) is no copy of this page.
        applied.strNote = "static copy: scripts went to " + result.strDocumentUrl;
        return applied;
    }
    switch (result.end) {
    case CRenderResult::End::Failed:
        applied.strNote = "static copy: scripts failed (" + result.strError + ")";
        break;
    case CRenderResult::End::Cut:
        applied.strNote = "static copy: scripts cut at " + Seconds(m_renderer.Bound());
        break;
    case CRenderResult::End::Settled:
        if (bWorksAsServed)
            break;
        applied.strNote = "rendered";
        applied.nServedHash = HashOn(kHashStart, fetch.strContent);
        fetch.strContent = std::move(result.strDocument);
        fetch.answer.strContentType = "text/html; charset=utf-8";
        break;
    }
    return applied;
}
