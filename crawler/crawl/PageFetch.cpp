/*
 * Receives one task's HTTP transfer and keeps what the crawl needs from it. OnAnswer picks from
 * the head whether the body is wanted and what kind it is. Each body piece then goes through Take,
 * which holds it in memory or in a temporary file and stops the fetch past the read limit. OnRetry
 * clears a failed attempt, and OnEnd turns the transfer's end into the final outcome.
 */
#include "PageFetch.h"

#include <algorithm>

#include "AsciiText.h"
#include "CrawlState.h"
#include "FileTypes.h"

namespace {

// What the answer is: what its Content-Type says, else what its name says. A generated
// page name counts as a name unless the Content-Type names another type.
BodyKind KindOf(const CHttpAnswer& answer, std::string_view name, const CFetch::CPlanned& planned)
{
    const std::string type = MediaType(answer.strContentType);
    if (type == "text/html" || type == "application/xhtml+xml")
        return BodyKind::Html;
    if (type == "text/css")
        return BodyKind::Css;
    // An empty name, as for an address ending in a slash, is judged as if it were named Index.htm.
    if (IsPageName(name.empty() ? std::string_view("Index.htm") : name))
        return BodyKind::Html;
    if (EqualsNoCase(Extension(name), "css"))
        return BodyKind::Css;
    const std::string other = planned.types.ExtensionOfContent(type);
    // A generated page name wins unless the table maps the Content-Type to an extension that is no
    // page name; a type the table does not know leaves it a page.
    if (planned.bGenerated && IsPageName(planned.strName) && (other.empty() || IsPageName("x." + other)))
        return BodyKind::Html;
    return BodyKind::File;
}

}  // namespace

CFetch::CFetch(CCrawlState& state, uint32_t nTask, int nRow, int64_t nReadLimit, CPlanned planned)
    : m_state(state), m_nTask(nTask), m_nRow(nRow), m_nReadLimit(nReadLimit), m_planned(std::move(planned))
{
}

bool CFetch::OnAnswer(const CHttpAnswer& head)
{
    answer = head;
    // Any status but 200 ends the fetch as Unresolved, with the head kept in answer for the
    // caller.
    if (answer.nStatus != 200) {
        outcome = Outcome::Unresolved;
        return false;
    }
    finalAddress = CAddress::Parse(answer.strFinalUrl);
    kind = KindOf(answer, finalAddress ? finalAddress->Name() : std::string_view(), m_planned);
    SetGridCell(m_state.view, "....", 2, m_nRow);
    m_nProgress = 10;
    return true;
}

void CFetch::ShowProgress()
{
    // Once a block has brought the bar to 100, the next one starts again from 10, so that block
    // shows 20.
    if (m_nProgress == 100)
        m_nProgress = 10;
    SetProgress(m_nProgress);
}

void CFetch::SetProgress(int nValue)
{
    if (m_nTask == m_state.nProgressTask)
        m_state.view.SetProgress(static_cast<float>(nValue));
}

void CFetch::ShowBlock(int64_t nShown)
{
    ShowProgress();
    m_nShown = nShown;
    SetGridCell(m_state.view, std::to_string(m_nShown), 3, m_nRow);
    m_nProgress += 10;
    SetProgress(m_nProgress);
}

bool CFetch::Take(std::string_view data)
{
    // The limit is checked before the piece is counted, and nothing of a crossing piece is kept:
    // with a limit of 1000, 900 read and 200 more give 1100, so TooLarge.
    if (nTotal + static_cast<int64_t>(data.size()) > m_nReadLimit) {
        outcome = Outcome::TooLarge;
        return false;
    }
    nTotal += static_cast<int64_t>(data.size());
    if (pFile) {
        nWriteError = pFile->Write(data);
    } else if (nTotal > (kind == BodyKind::File ? kMaxHeldBytes : kMaxScannedBytes)) {
        // Too large to hold: to a temporary file, and a page is saved as it came.
        kind = BodyKind::File;
        pFile = std::make_unique<CPartialFile>(m_state.Destination());
        strContent.append(data);
        nWriteError = pFile->Write(strContent);
        strContent = std::string();
    } else {
        strContent.append(data);
    }
    if (nWriteError != 0) {
        outcome = Outcome::WriteFailed;
        return false;
    }
    // The size column and the progress bar move by whole blocks.
    const int64_t nBlock = std::max(1, m_state.g_nReadBlock - 1);
    while (nTotal - m_nShown >= nBlock)
        ShowBlock(m_nShown + nBlock);
    return true;
}

bool CFetch::OnBody(std::string_view data)
{
    return Take(data);
}

void CFetch::OnRetry()
{
    outcome = Outcome::Running;
    // Body, temporary file and counters start again, so nothing of the failed attempt counts
    // toward the limit or the display.
    strContent.clear();
    pFile.reset();
    nTotal = m_nShown = 0;
    SetGridCell(m_state.view, "Connection", 2, m_nRow);
}

void CFetch::OnEnd(const CTransferEnd& end)
{
    if (end.result == CTransferEnd::Stopped) {
        outcome = Outcome::Stopped;
        return;
    }
    if (end.result == CTransferEnd::Failed) {
        outcome = Outcome::Failed;
        strReason = end.strReason;
        return;
    }
    // An outcome already set by OnAnswer or Take stays; only a Stopped or Failed transfer
    // overrides it.
    if (outcome != Outcome::Running)
        return;
    // The last, shorter block and the read that finds nothing more.
    if (nTotal > m_nShown)
        ShowBlock(nTotal);
    ShowProgress();
    SetGridCell(m_state.view, "ok", 2, m_nRow);
    SetProgress(100);
    outcome = Outcome::Fetched;
}
