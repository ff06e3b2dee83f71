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

CRobots RobotsOfAnswer(long nStatus, std::string_view body)
{
    // A server that cannot be reached gives nothing anyway: its pages fail with the
    // reason, rather than stand as forbidden.
    if (nStatus == 0)
        return CRobots::AllowAll();
    if (nStatus >= 500 || nStatus < 200)
        return CRobots::DisallowAll();
    if (nStatus == 200)
        return CRobots::Parse(body, "HTTPConnect");
    return CRobots::AllowAll();
}

void CRobotsFetch::OnEnd(const CTransferEnd& end)
{
    bEnded = true;
    if (end.result != CTransferEnd::Done) {
        m_nStatus = 0;
        m_strBody.clear();
    }
    robots = RobotsOfAnswer(m_nStatus, m_strBody);
}
