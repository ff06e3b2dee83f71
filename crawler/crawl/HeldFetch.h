#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include "Transfers.h"

// A fetch made for a page being rendered, before the crawl has a task for its address:
// what the transfer says is kept (the head, the body of a 200 answer up to nMaxBody
// bytes, the end), so that the task the crawl plans later takes it instead of fetching
// the address a second time. HandTo gives it to that task's sink: what came is told to
// it at once, and what is still to come goes to it as it comes.
class CHeldFetch : public CTransferSink {
public:
    explicit CHeldFetch(size_t nMaxBody) : m_nMaxBody(nMaxBody) {}

    bool OnAnswer(const CHttpAnswer& answer) override;
    bool OnBody(std::string_view data) override;
    void OnRetry() override;
    void OnEnd(const CTransferEnd& end) override;

    bool Ended() const { return m_end.has_value(); }
    // Once ended: the answer's head, when one came, and its end.
    const std::optional<CHttpAnswer>& Head() const { return m_head; }
    const CTransferEnd& End() const { return *m_end; }
    const std::string& Body() const { return m_body; }
    // The body passed nMaxBody: what is kept of it is not the answer.
    bool Cut() const { return m_bCut; }
    // The body's bytes held.
    size_t Size() const { return m_body.size(); }

    // Hands what the transfer said, and will say, to the sink. False, and nothing told,
    // when the body was cut: the sink's own transfer must fetch it. Once.
    [[nodiscard]] bool HandTo(CTransferSink& sink);
    bool HandedOver() const { return m_sink != nullptr; }

private:
    const size_t m_nMaxBody;
    std::optional<CHttpAnswer> m_head;
    std::string m_body;
    bool m_bCut = false;
    std::optional<CTransferEnd> m_end;
    CTransferSink* m_sink = nullptr;
    bool m_bSinkWantsMore = true;
};
