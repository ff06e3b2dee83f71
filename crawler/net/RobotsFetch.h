#pragma once
#include <string>

#include "Robots.h"
#include "Transfers.h"

// The fetch of one server's robots.txt. Once ended, `robots` holds its rules: those
// read from a 200 answer, everything allowed after a 4xx answer, nothing allowed after
// a 5xx answer (RFC 9309: the server may be unwilling). A server that cannot be reached
// at all, or whose robots.txt is not read within the time its transfer was given, is
// left to fail on its own pages, with the reason.
class CRobotsFetch : public CTransferSink {
public:
    bool OnAnswer(const CHttpAnswer& answer) override;
    bool OnBody(std::string_view data) override;
    void OnRetry() override;
    void OnEnd(const CTransferEnd& end) override;

    bool bEnded = false;
    CRobots robots = CRobots::DisallowAll();

private:
    long m_nStatus = 0;
    std::string m_strBody;
};
