/*
 * Gathers what one transfer try sends and receives into a CWarcExchange and hands finished
 * exchanges to the archive. OnRequest either continues a head that lacks its empty line or
 * finishes the exchange before it and starts a new one. OnAnswerHead collects lines until a final,
 * non-1xx head ends, then sets up the framing. OnAnswerBody feeds both the framing and the body.
 * Finish writes only an exchange whose head came whole and stayed within kMaxHeadBytes.
 */
#include "WarcTap.h"

#include "WarcArchive.h"

CWarcTap::CWarcTap(CWarcArchive& archive) : m_archive(archive) {}

CWarcTap::~CWarcTap() = default;

void CWarcTap::Finish(bool bWhole)
{
    if (m_pExchange && m_bHeadDone && !m_bTooLarge) {
        m_pExchange->bWhole = bWhole;
        m_archive.Write(std::move(m_pExchange));
    }
    m_pExchange.reset();
    // Clears the flags and the framing so that nothing of this exchange carries over to the next.
    m_bHeadDone = m_bTooLarge = false;
    m_framing.reset();
}

void CWarcTap::OnRequest(std::string_view url, std::string_view head)
{
    // The rest of a request head sent in parts belongs to the same request; a whole head
    // sent again (on a new connection, the first one having closed) replaces it.
    if (m_pExchange && !m_pExchange->strRequest.ends_with("\r\n\r\n")) {
        // Once set, the flag stays set until Finish, so later parts are dropped and the exchange
        // is never written.
        m_bTooLarge |= m_pExchange->strRequest.size() + head.size() > CWarcArchive::kMaxHeadBytes;
        if (!m_bTooLarge)
            m_pExchange->strRequest.append(head);
        return;
    }
    if (m_pExchange)
        Finish(m_framing && m_framing->Ended());
    m_pExchange = std::make_unique<CWarcExchange>(m_archive.Folder(), CWarcArchive::kHeldBodyBytes);
    m_pExchange->strUrl = std::string(url);
    m_pExchange->strRequest = std::string(head.substr(0, CWarcArchive::kMaxHeadBytes));
    m_bTooLarge = head.size() > CWarcArchive::kMaxHeadBytes;
    m_pExchange->sent = std::chrono::system_clock::now();
}

void CWarcTap::OnAnswerHead(std::string_view line)
{
    if (!m_pExchange || m_bHeadDone)
        return;
    std::string& head = m_pExchange->strAnswerHead;
    if (head.empty())
        m_pExchange->answered = std::chrono::system_clock::now();
    if (head.size() + line.size() > CWarcArchive::kMaxHeadBytes) {
        m_bTooLarge = true;
        return;
    }
    head.append(line);
    if (line != "\r\n" && line != "\n")
        return;
    m_pExchange->answer = CHttpHead::Parse(head);
    if (m_pExchange->answer.nStatus >= 100 && m_pExchange->answer.nStatus < 200) {
        head.clear();  // an interim answer: the final one follows
        return;
    }
    m_bHeadDone = true;
    // With no Content-Length, nothing is reserved ahead.
    m_pExchange->body.Reserve(m_pExchange->answer.nContentLength.value_or(0));
    m_framing.emplace(m_pExchange->answer);
}

void CWarcTap::OnAnswerBody(std::string_view bytes)
{
    if (!m_bHeadDone || m_bTooLarge)
        return;
    m_framing->Take(bytes, [](std::string_view) {});
    if (m_pExchange->nBodyError == 0)
        m_pExchange->nBodyError = m_pExchange->body.Append(bytes);
}

void CWarcTap::OnEnd(bool bRead)
{
    // A body that runs until the close has no end of its own, so only bRead decides whether it
    // came whole.
    const bool bEnded = m_framing && (m_framing->Ended() || m_framing->kind() == CBodyFraming::Kind::UntilClose);
    Finish(bRead && bEnded);
}
