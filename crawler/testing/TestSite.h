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
// at run time. Every GET is logged in order as "host:port target". A conditional GET
// whose validator the answer carries (ETag, Last-Modified) is answered 304.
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
    int MostAtOnce() const;

    std::string Authority() const { return m_strHost + ":" + std::to_string(m_nPort); }
    std::string Url(const std::string& path) const;

    std::multimap<std::string, std::string> LastHeaders() const;

private:
    std::string m_strHost;
    bool m_bTls;
    int m_nPort = 0;
    int m_nListen = -1;
    std::unique_ptr<httplib::Server> m_pServer;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::map<std::string, std::function<CAnswer(int)>> m_answers;
    std::map<std::string, int> m_calls;
    int m_nAtOnce = 0;
    int m_nMostAtOnce = 0;
    std::multimap<std::string, std::string> m_lastHeaders;
};

// All GETs of several sites in the order they came, since the log was last cleared: a
// request that comes later on a connection made before the clear is not counted.
std::vector<std::string> RequestLog();
void ClearRequestLog();

// Loopback only: no proxy may carry the tests' requests elsewhere.
void KeepRequestsLocal();

// A CA and a certificate for 127.0.0.1 signed by it, made with the openssl command.
struct CTestCertificates {
    explicit CTestCertificates(const std::string& folder);
    std::string strCaFile, strCertFile, strKeyFile;
};

// One answer of a raw server: bytes as they go on the wire, lies included (a wrong
// length, headers without end).
struct CRawAnswer {
    std::string bytes;             // sent at once
    std::string endlessPart = {};  // then sent again and again, until the client goes away
    int nPauseMs = 0;              // before each sending of the endless part
    bool bHoldOpen = false;        // without an endless part: the connection stays open, silent
};

// A server that sends each answer as the bytes given, on a loopback address and a free
// port. A connection stays open for the next request after an answer whose
// Content-Length is that of the bytes after its head, as a keep-alive server's would;
// any other answer closes it (or holds it, silent or endless, until the client goes).
// Unknown paths get an empty 404. It counts the connections it accepted and keeps each
// request's head as it came.
class CRawServer {
public:
    explicit CRawServer(std::string host);
    ~CRawServer();
    CRawServer(const CRawServer&) = delete;
    CRawServer& operator=(const CRawServer&) = delete;

    void Add(const std::string& path, CRawAnswer answer);
    void Add(const std::string& path, std::string bytes, std::string endlessPart = "")
    {
        Add(path, CRawAnswer{std::move(bytes), std::move(endlessPart)});
    }
    std::string Authority() const { return m_strHost + ":" + std::to_string(m_nPort); }
    std::string Url(const std::string& path) const { return "http://" + Authority() + path; }

    int Accepted() const;
    // The heads of the requests received, each up to its blank line included, in order.
    std::vector<std::string> Requests() const;

private:
    void Serve(int fd);
    bool Answer(int fd, const std::string& path);

    std::string m_strHost;
    int m_nListen = -1;
    int m_nPort = 0;
    int m_stopPipe[2] = {-1, -1};
    mutable std::mutex m_mutex;
    std::map<std::string, CRawAnswer> m_answers;
    std::vector<std::string> m_requests;
    std::vector<int> m_open;  // connections being served
    std::vector<std::thread> m_servers;
    int m_nAccepted = 0;
    std::thread m_thread;
};
