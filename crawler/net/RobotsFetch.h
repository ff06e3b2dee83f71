#pragma once
#include <string>

#include "Robots.h"
#include "Transfers.h"

// The rules of a server's answer for its robots.txt: those read from a 200 answer,
// everything allowed after a 4xx answer, nothing allowed after a 5xx answer (RFC 9309:
// the server may be unwilling). nStatus 0, no answer: a server that cannot be reached
// at all, or whose robots.txt is not read within the time its transfer was given, is
// left to fail on its own pages, with the reason.
CRobots RobotsOfAnswer(long nStatus, std::string_view body);

// The fetch of one server's robots.txt. Once ended, `robots` holds its rules, and the
// answer they were read from stays for the capture state.
class CRobotsFetch : public CTransferSink {
public:
    bool OnAnswer(const CHttpAnswer& answer) override;
    bool OnBody(std::string_view data) override;
    void OnRetry() override;
    void OnEnd(const CTransferEnd& end) override;

    bool bEnded = false;
    CRobots robots = CRobots::DisallowAll();
    long Status() const { return m_nStatus; }
    const std::string& Body() const { return m_strBody; }

private:
    long m_nStatus = 0;
    std::string m_strBody;
};
