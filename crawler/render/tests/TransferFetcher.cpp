/*
 * Fetches each distinct address through the transfers only once, with one Entry acting as that
 * transfer's sink. A repeated Fetch either gets the kept answer at once or waits in the entry's
 * queue until OnEnd answers every waiting page.
 */
#include "TransferFetcher.h"

#include <utility>

// One address: its transfer, then its answer, and the pages waiting for it meanwhile.
struct CTransferFetcher::Entry : CTransferSink {
    bool bEnded = false;
    CRenderAnswer answer;
    std::vector<std::function<void(CRenderAnswer)>> waiting;

    bool OnAnswer(const CHttpAnswer& head) override
    {
        answer.nStatus = static_cast<int>(head.nStatus);
        answer.strContentType = head.strContentType;
        if (head.IsRedirect())
            answer.strRedirect = head.strRedirect;
        // A redirect is kept as the answer, with its target. False is returned only then.
        return !head.IsRedirect();
    }
    bool OnBody(std::string_view data) override
    {
        answer.strBody.append(data);
        return true;
    }
    // A retried transfer starts its body over, so the answer never joins two attempts.
    void OnRetry() override { answer.strBody.clear(); }
    void OnEnd(const CTransferEnd& end) override
    {
        bEnded = true;
        answer.outcome = end.result == CTransferEnd::Done ? CRenderAnswer::Outcome::Answered
                                                           : CRenderAnswer::Outcome::Failed;
        // bEnded is already true and the queue is emptied before the calls. So a callback that
        // fetches this address again is answered at once, not queued into a list being walked.
        for (auto& done : std::exchange(waiting, {}))
            done(answer);
    }
};

CTransferFetcher::CTransferFetcher(CTransfers& transfers) : m_transfers(transfers) {}

CTransferFetcher::~CTransferFetcher()
{
    // Stops the transfers while the entries they write into still exist; the map is destroyed only
    // after this body.
    m_transfers.StopAll();
}

void CTransferFetcher::Fetch(const CAddress& address, std::function<void(CRenderAnswer)> done)
{
    const std::string& url = address.Text();
    m_asked.push_back(url);
    // A first ask inserts an empty pointer, told apart here from an entry already made.
    auto& entry = m_entries[url];
    if (entry) {
        if (entry->bEnded)
            done(entry->answer);
        else
            entry->waiting.push_back(std::move(done));
        return;
    }
    entry = std::make_unique<Entry>();
    entry->waiting.push_back(std::move(done));
    m_fetched.push_back(url);
    m_transfers.Add(address, *entry);
}
