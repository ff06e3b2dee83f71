#include "RobotsFetch.h"

namespace {
constexpr size_t kMaxRobotsBytes = 500 * 1024;
}

bool CRobotsFetch::OnAnswer(const CHttpAnswer& answer)
{
    m_nStatus = answer.nStatus;
    return m_nStatus == 200;
}

bool CRobotsFetch::OnBody(std::string_view data)
{
    m_strBody.append(data.substr(0, kMaxRobotsBytes - m_strBody.size()));
    return m_strBody.size() < kMaxRobotsBytes;
}

void CRobotsFetch::OnRetry()
{
    m_strBody.clear();
}

void CRobotsFetch::OnEnd(const CTransferEnd& end)
{
    bEnded = true;
    // A server that cannot be reached gives nothing anyway: its pages fail with the
    // reason, rather than stand as forbidden.
    if (end.result != CTransferEnd::Done)
        robots = CRobots::AllowAll();
    else if (m_nStatus >= 500 || m_nStatus < 200)
        robots = CRobots::DisallowAll();
    else if (m_nStatus == 200)
        robots = CRobots::Parse(m_strBody, "HTTPConnect");
    else
        robots = CRobots::AllowAll();
}
