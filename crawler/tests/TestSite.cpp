/*
 * A local HTTP or HTTPS server for tests that answers each GET from a table of answer functions
 * keyed by the exact request target, query included. Each request is added to a log shared by all
 * sites, records its headers and the number of requests in progress under the site's mutex, waits,
 * then is served either whole or through a provider that can cut the body short or send it one
 * byte per delay. The constructor binds to any free port and returns only once the listener thread
 * runs; the destructor stops and joins it.
 */
#include "TestSite.h"

#include <httplib.h>
#include <stdlib.h>
#include <strings.h>

#include <stdexcept>

namespace {

// Shared by every site, so a test sees the order in which requests reached different hosts; read
// and cleared only under g_logMutex.
std::mutex g_logMutex;
std::vector<std::string> g_log;

// The Content-Type a plain web server gives a path, by its extension.
std::string TypeOfPath(const std::string& target)
{
    // The query is dropped before the extension is taken: "/a/b.css?v=1" gives "css" and so
    // text/css, while "/" or "/dir/" give "" and so text/html. The lookup is case-sensitive: "GIF"
    // is listed, "JPG" falls to application/octet-stream.
    const std::string path = target.substr(0, target.find('?'));
    const std::string name = path.substr(path.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    static const std::map<std::string, std::string> types = {
        {"htm", "text/html"},  {"html", "text/html"},       {"gif", "image/gif"},  {"GIF", "image/gif"},
        {"jpg", "image/jpeg"}, {"png", "image/png"},        {"css", "text/css"},   {"js", "text/javascript"},
        {"svg", "image/svg+xml"}, {"woff2", "font/woff2"},  {"pdf", "application/pdf"}, {"txt", "text/plain"}};
    auto it = types.find(ext);
    if (it != types.end())
        return it->second;
    return ext.empty() ? "text/html" : "application/octet-stream";
}

void Serve(const std::string& target, const CAnswer& answer, httplib::Response& response)
{
    response.status = answer.nStatus;
    std::string type = TypeOfPath(target);
    // A Content-Type among the answer's headers, matched in any case, replaces the guessed type
    // instead of being added as a second header.
    for (const auto& [name, value] : answer.headers) {
        if (strcasecmp(name.c_str(), "Content-Type") == 0)
            type = value;
        else
            response.set_header(name, value);
    }
    // With no cut and no byte delay, the body goes out in one piece.
    if (answer.nCutAfter == std::string::npos && answer.nByteDelayMs == 0) {
        response.set_content(answer.strBody, type);
        return;
    }
    // The announced length is the whole body's; the provider may stop short of it.
    response.set_content_provider(
        answer.strBody.size(), type,
        [answer](size_t offset, size_t length, httplib::DataSink& sink) {
            // Returning false ends the response short of the announced length: for a 100-byte body
            // with nCutAfter 40, the first call writes 40 bytes and the next, at offset 40, stops.
            if (offset >= answer.nCutAfter)
                return false;
            size_t n = std::min(length, answer.nCutAfter - offset);
            // With a delay, each call sleeps and then writes a single byte, so a 10-byte body with
            // 50 ms takes about half a second.
            if (answer.nByteDelayMs > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(answer.nByteDelayMs));
                n = 1;
            }
            return sink.write(answer.strBody.data() + offset, n);
        });
}

}  // namespace

// TLS is chosen by a non-empty certificate file; keyFile is used only then.
CTestSite::CTestSite(std::string host, const std::string& certFile, const std::string& keyFile)
    : m_strHost(std::move(host)), m_bTls(!certFile.empty())
{
    if (m_bTls)
        m_pServer = std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str());
    else
        m_pServer = std::make_unique<httplib::Server>();
    m_pServer->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        {
            std::lock_guard<std::mutex> lock(g_logMutex);
            // Logged before the lookup, so requests for unregistered paths appear too.
            g_log.push_back(Authority() + " " + request.target);
        }
        // The answer when nothing is registered for the exact target.
        CAnswer answer{404, "<html>missing</html>", {}};
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lastHeaders = {request.headers.begin(), request.headers.end()};
            // m_nAtOnce counts handlers in progress and m_nMostAtOnce keeps its peak, so a test
            // can check how many requests a client ran in parallel.
            m_nMostAtOnce = std::max(m_nMostAtOnce, ++m_nAtOnce);
            auto it = m_answers.find(request.target);
            if (it != m_answers.end())
                answer = it->second(++m_calls[request.target]);
        }
        // The wait and the sending happen outside the lock, so other requests proceed meanwhile
        // and count toward the peak.
        std::this_thread::sleep_for(std::chrono::milliseconds(answer.nWaitMs));
        Serve(request.target, answer, response);
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_nAtOnce;
    });
    m_pServer->set_tcp_nodelay(true);  // small answers are not held back for an acknowledgement
    // The port chosen by the system; zero or less means the bind failed.
    m_nPort = m_pServer->bind_to_any_port(m_strHost);
    if (m_nPort <= 0)
        throw std::runtime_error("cannot bind " + m_strHost);
    m_thread = std::thread([this] { m_pServer->listen_after_bind(); });
    // A stop before the server runs would be lost.
    while (!m_pServer->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The handler captures this, so the listener thread must end before any member is destroyed.
CTestSite::~CTestSite()
{
    m_pServer->stop();
    m_thread.join();
}

void CTestSite::Add(const std::string& path, CAnswer answer)
{
    // A fixed answer becomes a function that ignores the call number.
    Add(path, [answer = std::move(answer)](int) { return answer; });
}

void CTestSite::Add(const std::string& path, std::function<CAnswer(int nCall)> answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A second Add for the same path replaces the answer but keeps its call count.
    m_answers[path] = std::move(answer);
}

std::string CTestSite::Url(const std::string& path) const
{
    return (m_bTls ? "https://" : "http://") + Authority() + path;
}

// The headers of the request most recently handled, whichever site path it asked for, copied under
// the lock.
std::multimap<std::string, std::string> CTestSite::LastHeaders() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastHeaders;
}

std::vector<std::string> RequestLog()
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    return g_log;
}

void ClearRequestLog()
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_log.clear();
}

void KeepRequestsLocal()
{
    // Unsetting every proxy variable and setting no_proxy to "*" makes clients that honour them
    // connect straight to the local sites.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(name);
    setenv("no_proxy", "*", 1);
    setenv("NO_PROXY", "*", 1);
}

CTestCertificates::CTestCertificates(const std::string& folder)
    : strCaFile(folder + "/ca.pem"), strCertFile(folder + "/server.pem"), strKeyFile(folder + "/server.key")
{
    // The folder is quoted for the shell, which runs the script inside it.
    const std::string f = "'" + folder + "'";
    const std::string script =
        "cd " + f + " && "
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=TrawlexTestCA -keyout ca.key -out ca.pem "
        "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign && "
        "openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout server.key -out server.csr && "
        "printf 'subjectAltName=IP:127.0.0.1\\nbasicConstraints=CA:FALSE\\n' > ext.cnf && "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 "
        "-extfile ext.cnf -out server.pem";
    // Output is discarded; any failing step makes the shell exit non-zero, which throws.
    if (std::system(("(" + script + ") >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("openssl could not make the test certificates");
}
