/*
 * Holds a transfer's head, body and end until one sink takes them, then forwards everything to
 * that sink. m_bSinkWantsMore remembers a refusal, so later data is not passed on.
 */
#include "HeldFetch.h"

bool CHeldFetch::OnAnswer(const CHttpAnswer& answer)
{
    m_head = answer;
    if (m_sink)
        return m_bSinkWantsMore = m_sink->OnAnswer(answer);
    // As the crawl's own fetch: only a 200 answer's body is of use.
    return answer.nStatus == 200;
}

bool CHeldFetch::OnBody(std::string_view data)
{
    // Once the sink has refused, later data is neither passed nor kept.
    if (m_sink)
        return m_bSinkWantsMore = m_bSinkWantsMore && m_sink->OnBody(data);
    // Past nMaxBody nothing more is kept, and the held body no longer stands for the answer.
    if (m_body.size() + data.size() > m_nMaxBody) {
        m_bCut = true;
        return false;
    }
    m_body.append(data);
    return true;
}

void CHeldFetch::OnRetry()
{
    // A retry drops what was held and lets the sink take data again.
    m_head.reset();
    m_body.clear();
    m_bCut = false;
    if (m_sink) {
        m_bSinkWantsMore = true;
        m_sink->OnRetry();
    }
}

void CHeldFetch::OnEnd(const CTransferEnd& end)
{
    m_end = end;
    if (m_sink)
        m_sink->OnEnd(end);
}

bool CHeldFetch::HandTo(CTransferSink& sink)
{
    if (m_bCut || m_sink)
        return false;
    m_sink = &sink;
    if (m_head) {
        m_bSinkWantsMore = sink.OnAnswer(*m_head);
        if (m_bSinkWantsMore && !m_body.empty())
            m_bSinkWantsMore = sink.OnBody(m_body);
    }
    // The held copy is released once handed over.
    m_body = std::string();
    if (m_end)
        sink.OnEnd(*m_end);
    return true;
}
