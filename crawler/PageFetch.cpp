/*
 * Fetches one address into memory and shows it on the grid and the progress bar. FetchAddress
 * parses the address and opens a grid row, then lets CHttpClient::Get drive two lambdas. One
 * judges the answer's status; the other appends each body piece and hands the content to a
 * CBlockReader, which counts it in fixed blocks against the read limit. The outcome starts as
 * Fetched and either callback may change it, and a body over the limit is thrown away.
 */
#include "PageFetch.h"

#include <algorithm>

#include "AddressRules.h"
#include "CrawlState.h"
#include "HttpClient.h"

namespace {

// The body as the reading loop takes it: in blocks of a fixed size, whatever pieces
// the client hands over, each block shown in the size column and the progress bar.
class CBlockReader {
public:
    CBlockReader(CCrawlState& state, int64_t nLimit, int& nRow)
        : m_state(state),
          m_nLimit(nLimit),
          m_nBlock(static_cast<size_t>(std::max(1, state.g_nReadBlock - 1))),
          m_nRow(nRow)
    {
    }

    void Begin()
    {
        SetGridCell(m_state.view, "....", 2, m_nRow);
        m_nProgress = 10;
    }

    // Takes every whole block of the content received so far. False: past the limit.
    bool TakeWholeBlocks(const std::string& content)
    {
        // Bytes past the last whole block wait for the next piece or for End. With 4095-byte
        // blocks and 10000 bytes received, two blocks are taken and 1810 bytes wait.
        while (content.size() - m_nTotal >= m_nBlock)
            if (!TakeBlock(m_nBlock))
                return false;
        return true;
    }

    // Takes the last, shorter block and the read that finds nothing more.
    bool End(const std::string& content)
    {
        if (content.size() > m_nTotal && !TakeBlock(content.size() - m_nTotal))
            return false;
        ShowProgress();
        SetGridCell(m_state.view, "ok", 2, m_nRow);
        m_state.view.SetProgress(100);
        return true;
    }

private:
    void ShowProgress()
    {
        if (m_nProgress == 100)
            m_nProgress = 10;
        m_state.view.SetProgress(static_cast<float>(m_nProgress));
    }

    bool TakeBlock(size_t n)
    {
        ShowProgress();
        // The limit is checked before counting, so a block that would cross it is neither counted
        // nor shown.
        if (static_cast<int64_t>(m_nTotal + n) > m_nLimit)
            return false;
        m_nTotal += n;
        SetGridCell(m_state.view, std::to_string(m_nTotal), 3, m_nRow);
        m_nProgress += 10;
        m_state.view.SetProgress(static_cast<float>(m_nProgress));
        return true;
    }

    CCrawlState& m_state;
    const int64_t m_nLimit;
    const size_t m_nBlock;
    // The caller's row counter, already moved to this fetch's row.
    int& m_nRow;
    size_t m_nTotal = 0;
    int m_nProgress = 10;
};

}  // namespace

CFetchResult FetchAddress(CCrawlState& state, int32_t lMaxFileSize, const std::string& address,
                          const std::string& localName, int& nRow)
{
    CFetchResult result;
    CHttpClient& http = state.Http();
    std::optional<CHttpTarget> target = http.Parse(address);
    if (!target) {
        // The outcome stays Rejected, and the row gets no server name.
        ++nRow;
        SetGridCell(state.view, address + " Mauvais URL", 1, nRow);
        SetGridCell(state.view, "Erreur URL", 2, nRow);
        return result;
    }
    result.strPageFolder = PageFolder(address);

    ++nRow;
    SetGridCell(state.view, target->strServer, 0, nRow);
    SetGridCell(state.view, localName, 1, nRow);
    SetGridCell(state.view, "Connection", 2, nRow);

    const int64_t nLimit = static_cast<int64_t>(lMaxFileSize) + 20000;
    // The smaller block size stays in the shared state for later fetches. An lMaxFileSize of 1000
    // gives a limit of 21000, and a read block of 32768 drops to 21000.
    if (nLimit < state.g_nReadBlock)
        state.g_nReadBlock = static_cast<int>(nLimit);
    CBlockReader reader(state, nLimit, nRow);

    // Set before Get so the callbacks can change it; a stop by either of them still makes Get
    // return Done.
    result.outcome = CFetchResult::Fetched;
    auto onAnswer = [&](const CHttpAnswer& answer) {
        result.nAnnounced = answer.nAnnounced;
        // Any other status stops the transfer before its body, keeping only the announced length.
        if (answer.nStatus != 200) {
            result.outcome = CFetchResult::Unresolved;
            return false;
        }
        reader.Begin();
        return true;
    };
    auto onBody = [&](std::string_view data) {
        // The piece is appended before the limit check, and content that proves TooLarge is
        // cleared below.
        result.strContent.append(data);
        if (reader.TakeWholeBlocks(result.strContent))
            return true;
        result.outcome = CFetchResult::TooLarge;
        return false;
    };
    // A client failure overrides whatever the callbacks set. End runs only for a body nothing
    // stopped, taking its last short block.
    if (http.Get(target->strUrl, onAnswer, onBody) == CHttpClient::Result::ClientError) {
        result.outcome = CFetchResult::ClientError;
    } else if (result.outcome == CFetchResult::Fetched && !reader.End(result.strContent)) {
        result.outcome = CFetchResult::TooLarge;
    }

    if (result.outcome == CFetchResult::TooLarge) {
        // A cut copy would be corrupted data shown as "ok": nothing is kept.
        result.strContent.clear();
        SetGridCell(state.view, "size > parameter ", 2, nRow);
        SetGridCell(state.view, std::to_string(nLimit), 3, nRow);
    }
    return result;
}
