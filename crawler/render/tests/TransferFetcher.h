#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RenderFetcher.h"
#include "Transfers.h"

// A fetcher as the crawl has one: every address is fetched once, through the transfers,
// and kept; a page that asks for it again gets what was kept. A redirect is answered as
// one. For the tests and the benchmark.
class CTransferFetcher : public CRenderFetcher {
public:
    explicit CTransferFetcher(CTransfers& transfers);
    ~CTransferFetcher() override;

    void Fetch(const CAddress& address, std::function<void(CRenderAnswer)> done) override;

    // Every address asked of the fetcher, in order, and those it fetched.
    const std::vector<std::string>& Asked() const { return m_asked; }
    const std::vector<std::string>& Fetched() const { return m_fetched; }

private:
    struct Entry;
    CTransfers& m_transfers;
    std::map<std::string, std::unique_ptr<Entry>> m_entries;
    std::vector<std::string> m_asked;
    std::vector<std::string> m_fetched;
};
