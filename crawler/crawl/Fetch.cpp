#include "Fetch.h"

#include <algorithm>

#include "AsciiText.h"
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
    if (IsPageName(name.empty() ? std::string_view("Index.htm") : name))
        return BodyKind::Html;
    if (EqualsNoCase(Extension(name), "css"))
        return BodyKind::Css;
    const std::string other = planned.types.ExtensionOfContent(type);
    if (planned.bGenerated && IsPageName(planned.strName) && (other.empty() || IsPageName("x." + other)))
        return BodyKind::Html;
    return BodyKind::File;
}

}  // namespace

CFetch::CFetch(CCrawlView& view, CDestination& destination, const uint32_t& nProgressTask, CPlanned planned)
    : m_view(view), m_destination(destination), m_nProgressTask(nProgressTask), m_planned(std::move(planned))
{
}

bool CFetch::OnAnswer(const CHttpAnswer& head)
{
    answer = head;
    if (answer.nStatus != 200) {
        outcome = answer.nStatus == 304 ? Outcome::NotModified
                  : answer.IsRedirect() ? Outcome::Redirected
                                        : Outcome::Unresolved;
        return false;
    }
    kind = KindOf(answer, m_planned.strAddressName, m_planned);
    SetGridCell(m_view, "....", Column::Statement, m_planned.nRow);
    m_nProgress = 10;
    return true;
}

void CFetch::ShowProgress()
{
    if (m_nProgress == 100)
        m_nProgress = 10;
    SetProgress(m_nProgress);
}

void CFetch::SetProgress(int nValue)
{
    if (m_planned.nTask == m_nProgressTask)
        m_view.SetProgress(static_cast<float>(nValue));
}

void CFetch::ShowBlock(int64_t nShown)
{
    ShowProgress();
    m_nShown = nShown;
    SetGridCell(m_view, std::to_string(m_nShown), Column::Size, m_planned.nRow);
    m_nProgress += 10;
    SetProgress(m_nProgress);
}

bool CFetch::Take(std::string_view data)
{
    if (nTotal + static_cast<int64_t>(data.size()) > m_planned.nReadLimit) {
        outcome = Outcome::TooLarge;
        return false;
    }
    nTotal += static_cast<int64_t>(data.size());
    if (pFile) {
        nWriteError = pFile->Write(data);
    } else if (nTotal > (kind == BodyKind::File ? kMaxHeldBytes : kMaxScannedBytes)) {
        // Too large to hold: to a temporary file, and a page is saved as it came.
        kind = BodyKind::File;
        pFile = std::make_unique<CPartialFile>(m_destination);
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
    while (nTotal - m_nShown >= kBlock)
        ShowBlock(m_nShown + kBlock);
    return true;
}

bool CFetch::OnBody(std::string_view data)
{
    return Take(data);
}

void CFetch::OnRetry()
{
    outcome = Outcome::Running;
    strContent.clear();
    pFile.reset();
    nTotal = m_nShown = 0;
    SetGridCell(m_view, "Connection", Column::Statement, m_planned.nRow);
}

void CFetch::OnEnd(const CTransferEnd& end)
{
    bEnded = true;
    // An answer decided by its head or its size stays decided, whatever became of the
    // rest of its body.
    if (outcome != Outcome::Running)
        return;
    if (end.result == CTransferEnd::Stopped) {
        outcome = Outcome::Stopped;
        return;
    }
    if (end.result == CTransferEnd::Failed) {
        outcome = Outcome::Failed;
        strReason = end.strReason;
        return;
    }
    // The last, shorter block and the read that finds nothing more.
    if (nTotal > m_nShown)
        ShowBlock(nTotal);
    ShowProgress();
    SetGridCell(m_view, "ok", Column::Statement, m_planned.nRow);
    SetProgress(100);
    outcome = Outcome::Fetched;
}
