#pragma once
#include <memory>
#include <optional>

#include "BodyFraming.h"
#include "TransferObserver.h"

class CWarcArchive;
struct CWarcExchange;

// One try of a transfer turned into exchanges for the archive: a request, then its
// answer's head and body, kept as they pass (the archive digests them on its own
// thread); a new request (a redirect followed) ends the exchange before it. Interim
// answers (1xx) are left out. An exchange is whole when its answer's framing ended, or,
// for the last one, when it was read to its end.
class CWarcTap : public CWireTap {
public:
    explicit CWarcTap(CWarcArchive& archive);
    ~CWarcTap() override;

    void OnRequest(std::string_view url, std::string_view head) override;
    void OnAnswerHead(std::string_view line) override;
    void OnAnswerBody(std::string_view bytes) override;
    void OnEnd(bool bRead) override;

private:
    void Finish(bool bWhole);

    CWarcArchive& m_archive;
    std::unique_ptr<CWarcExchange> m_pExchange;
    bool m_bHeadDone = false;   // the final answer's head came whole
    bool m_bTooLarge = false;   // a head passed kMaxHeadBytes: the exchange is not written
    std::optional<CBodyFraming> m_framing;  // where the body ends
};
