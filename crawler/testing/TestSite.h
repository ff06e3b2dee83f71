#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include "FileText.h"

namespace httplib {
class Server;
}


// One answer of a test site. Its Content-Type follows the path's extension, as a plain
// web server gives it (text/html for a folder or a name without one), unless the
// headers name one.
struct CAnswer {
    int nStatus = 200;
    std::string strBody;
    std::vector<std::pair<std::string, std::string>> headers;
    size_t nCutAfter = std::string::npos;  // the connection drops after this many bytes of the body
    int nByteDelayMs = 0;                  // the body comes a byte at a time, this far apart
    int nWaitMs = 0;                       // the server thinks this long before answering
};

// A web site described as data, served on a loopback address and a free port chosen
// at run time. Every GET is logged in order as "host:port target".
class CTestSite {
public:
    // certFile/keyFile: serve HTTPS with that certificate.
    explicit CTestSite(std::string host, const std::string& certFile = "", const std::string& keyFile = "");
    ~CTestSite();

    void Add(const std::string& path, CAnswer answer);
    void Add(const std::string& path, std::string body) { Add(path, CAnswer{200, std::move(body), {}}); }
    // An answer that depends on how many times the path was asked (1 the first time).
    void Add(const std::string& path, std::function<CAnswer(int nCall)> answer);

    // The most requests this server was answering at one time.
    int MostAtOnce() const { return m_nMostAtOnce; }

    std::string Authority() const { return m_strHost + ":" + std::to_string(m_nPort); }
    std::string Url(const std::string& path) const;

    std::multimap<std::string, std::string> LastHeaders() const;

private:
    std::string m_strHost;
    bool m_bTls;
    int m_nPort = 0;
    std::unique_ptr<httplib::Server> m_pServer;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::map<std::string, std::function<CAnswer(int)>> m_answers;
    std::map<std::string, int> m_calls;
    int m_nAtOnce = 0;
    int m_nMostAtOnce = 0;
    std::multimap<std::string, std::string> m_lastHeaders;
};

// All GETs of several sites in the order they came.
std::vector<std::string> RequestLog();
void ClearRequestLog();

// Loopback only: no proxy may carry the tests' requests elsewhere.
void KeepRequestsLocal();

// A CA and a certificate for 127.0.0.1 signed by it, made with the openssl command.
struct CTestCertificates {
    explicit CTestCertificates(const std::string& folder);
    std::string strCaFile, strCertFile, strKeyFile;
};

// A server that sends each answer as the bytes given, lies included (a wrong length,
// headers without end), on a loopback address and a free port, one answer per
// connection. An endless answer sends its last part again and again until the client
// goes away.
class CRawServer {
public:
    explicit CRawServer(std::string host);
    ~CRawServer();

    void Add(const std::string& path, std::string bytes, std::string endlessPart = "");
    std::string Authority() const { return m_strHost + ":" + std::to_string(m_nPort); }
    std::string Url(const std::string& path) const { return "http://" + Authority() + path; }
    // Every request head received, as received, in order.
    std::vector<std::string> Requests() const;

private:
    void Serve(int fd);

    std::string m_strHost;
    int m_nListen = -1;
    int m_nPort = 0;
    int m_stopPipe[2] = {-1, -1};
    mutable std::mutex m_mutex;
    std::map<std::string, std::pair<std::string, std::string>> m_answers;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};
