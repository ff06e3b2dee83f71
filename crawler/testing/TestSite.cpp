/*
 * Runs the web servers that crawler tests talk to over loopback, and keeps one request log shared
 * by all of them. CTestSite serves answers described as data through httplib, and CRawServer
 * writes answers byte for byte on its own sockets. Every request either server reads goes through
 * Note into the shared log. Each server registers its listening socket so that ClearRequestLog can
 * wait for pending connections before it starts a new era. Each connection thread stores the era
 * current when its connection was accepted, and Note keeps a request only while that era is still
 * current.
 */
#include "TestSite.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace {

// The requests of every site of the test, in the order they came. A clear starts a new
// era: a request read on a connection accepted before it belongs to the run before (a
// stopped client's last request may be read by a busy server well after the client let
// go) and is left out.
struct CRequestLog {
    // Guards every other field, and Era() takes it too, so a server thread accepting a connection
    // waits while a clear holds it.
    std::mutex mutex;
    std::vector<std::string> requests;
    // Starts at 0, as tl_nConnectionEra does, so requests before the first clear are logged; each
    // clear adds one.
    unsigned nEra = 0;
    std::vector<int> listeners;  // the sites' listening sockets
};

CRequestLog& Log()
{
    // A function-local static, so it is built on first use from whichever thread asks first.
    static CRequestLog log;
    return log;
}

// The era of the connection that the calling server thread serves.
thread_local unsigned tl_nConnectionEra = 0;

unsigned Era()
{
    CRequestLog& log = Log();
    std::lock_guard<std::mutex> lock(log.mutex);
    return log.nEra;
}

// Takes the request by value so it can be moved into the log; a request from a connection accepted
// in an earlier era is dropped.
void Note(std::string request)
{
    CRequestLog& log = Log();
    std::lock_guard<std::mutex> lock(log.mutex);
    if (tl_nConnectionEra == log.nEra)
        log.requests.push_back(std::move(request));
}

void Listening(int fd, bool bListening)
{
    CRequestLog& log = Log();
    std::lock_guard<std::mutex> lock(log.mutex);
    if (bListening)
        log.listeners.push_back(fd);
    else
        std::erase(log.listeners, fd);
}

// The server's pool, serving each connection in the era it was accepted.
class CEraPool : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> serve) override
    {
        // Era() is read here, on the thread that enqueues the connection after accepting it, and
        // not later on the pool thread. A connection that waits in the queue across a clear
        // therefore keeps its older era.
        m_pool.enqueue([serve = std::move(serve), nEra = Era()] {
            tl_nConnectionEra = nEra;
            serve();
        });
    }
    void shutdown() override { m_pool.shutdown(); }

private:
    httplib::ThreadPool m_pool{CPPHTTPLIB_THREAD_POOL_COUNT};
};

// The Content-Type a plain web server gives a path, by its extension.
std::string TypeOfPath(const std::string& target)
{
    // The query is cut off first, so "/a.css?v=2" gets the extension "css". When there is no '/',
    // rfind gives npos and npos + 1 wraps to 0, so the whole path is the name.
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
    // No extension, as in "/" or "/d/", means a folder's page, so text/html; an extension the
    // table lacks gets the generic binary type. Matching is case-sensitive, so "PNG" lands here.
    return ext.empty() ? "text/html" : "application/octet-stream";
}

void Serve(const std::string& target, const CAnswer& answer, httplib::Response& response)
{
    response.status = answer.nStatus;
    std::string type = TypeOfPath(target);
    // A Content-Type header replaces the guessed type rather than going out as a second header,
    // because set_content takes the type separately.
    for (const auto& [name, value] : answer.headers) {
        if (strcasecmp(name.c_str(), "Content-Type") == 0)
            type = value;
        else
            response.set_header(name, value);
    }
    if (answer.nCutAfter == std::string::npos && answer.nByteDelayMs == 0) {
        response.set_content(answer.strBody, type);
        return;
    }
    // The announced length is the whole body's; the provider may stop short of it.
    response.set_content_provider(
        answer.strBody.size(), type,
        [answer](size_t offset, size_t length, httplib::DataSink& sink) {
            // Returning false ends the body early. For a 10-byte body with nCutAfter 4, the first
            // call writes bytes 0 to 3 and the next call stops, so the client sees 4 of the 10
            // announced bytes.
            if (offset >= answer.nCutAfter)
                return false;
            size_t n = std::min(length, answer.nCutAfter - offset);
            if (answer.nByteDelayMs > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(answer.nByteDelayMs));
                // With a delay, each call sends a single byte, so the body trickles in one byte
                // per nByteDelayMs.
                n = 1;
            }
            return sink.write(answer.strBody.data() + offset, n);
        });
}

}  // namespace

CTestSite::CTestSite(std::string host, const std::string& certFile, const std::string& keyFile)
    : m_strHost(std::move(host)), m_bTls(!certFile.empty())
{
    if (m_bTls)
        m_pServer = std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str());
    else
        m_pServer = std::make_unique<httplib::Server>();
    m_pServer->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        // Logged before any answer is looked up, so unknown paths and 304s are logged too.
        Note(Authority() + " " + request.target);
        CAnswer answer{404, "<html>missing</html>", {}};
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Only the last request's headers are kept; requests running at the same time
            // overwrite one another.
            m_lastHeaders = {request.headers.begin(), request.headers.end()};
            m_nMostAtOnce = std::max(m_nMostAtOnce, ++m_nAtOnce);
            auto it = m_answers.find(request.target);
            if (it != m_answers.end())
                answer = it->second(++m_calls[request.target]);
        }
        // The wait happens outside the lock, so slow answers overlap and m_nAtOnce can rise above
        // 1.
        std::this_thread::sleep_for(std::chrono::milliseconds(answer.nWaitMs));
        // A conditional GET of an answer that carries the validator it names: unchanged.
        std::optional<std::pair<std::string, std::string>> unchanged;
        // Checked in order, ETag first. The first answer header whose value equals the request's
        // matching conditional header wins.
        for (const auto& [header, validator] : {std::pair{"If-None-Match", "ETag"}, {"If-Modified-Since", "Last-Modified"}})
            for (const auto& [name, value] : answer.headers)
                if (!unchanged && request.has_header(header) && strcasecmp(name.c_str(), validator) == 0 &&
                    request.get_header_value(header) == value)
                    unchanged = {name, value};
        if (unchanged)
            answer = CAnswer{304, "", {*unchanged}};
        Serve(request.target, answer, response);
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_nAtOnce;
    });
    m_pServer->set_tcp_nodelay(true);  // small answers are not held back for an acknowledgement
    m_pServer->new_task_queue = [] { return new CEraPool; };
    // The descriptor given here is kept as the listening socket and registered so that
    // ClearRequestLog can poll it.
    m_pServer->set_socket_options([this](int fd) {
        httplib::default_socket_options(fd);
        m_nListen = fd;
        Listening(fd, true);
    });
    // bind_to_any_port picks a free port and returns it, or a value of zero or below when binding
    // fails.
    m_nPort = m_pServer->bind_to_any_port(m_strHost);
    if (m_nPort <= 0)
        throw std::runtime_error("cannot bind " + m_strHost);
    m_thread = std::thread([this] { m_pServer->listen_after_bind(); });
    // A stop before the server runs would be lost.
    while (!m_pServer->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

CTestSite::~CTestSite()
{
    // Unregistered before stop, so that ClearRequestLog does not poll a descriptor after the
    // server has closed it.
    Listening(m_nListen, false);
    m_pServer->stop();
    m_thread.join();
}

void CTestSite::Add(const std::string& path, CAnswer answer)
{
    Add(path, [answer = std::move(answer)](int) { return answer; });
}

void CTestSite::Add(const std::string& path, std::function<CAnswer(int nCall)> answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers[path] = std::move(answer);
}

std::string CTestSite::Url(const std::string& path) const
{
    return (m_bTls ? "https://" : "http://") + Authority() + path;
}

int CTestSite::MostAtOnce() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nMostAtOnce;
}

std::multimap<std::string, std::string> CTestSite::LastHeaders() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastHeaders;
}

std::vector<std::string> RequestLog()
{
    CRequestLog& log = Log();
    std::lock_guard<std::mutex> lock(log.mutex);
    return log.requests;
}

void ClearRequestLog()
{
    CRequestLog& log = Log();
    std::unique_lock<std::mutex> lock(log.mutex);
    // Connections still waiting to be accepted were made before: let the servers take them.
    for (int nTries = 0; nTries < 2000; ++nTries) {
        std::vector<pollfd> fds;
        for (int fd : log.listeners)
            fds.push_back({fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), 0) <= 0)
            break;
        // The lock has to be released because CEraPool::enqueue calls Era(), which takes this
        // mutex; otherwise the servers could not hand off the connections this loop waits for.
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        lock.lock();
    }
    log.requests.clear();
    // Connections already accepted keep the old era, so whatever they read after this point is no
    // longer logged.
    log.nEra += 1;
}

void KeepRequestsLocal()
{
    // Both spellings are set, because different HTTP clients read either the lower-case or the
    // upper-case name.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(name);
    setenv("no_proxy", "*", 1);
    setenv("NO_PROXY", "*", 1);
}

CTestCertificates::CTestCertificates(const std::string& folder)
    : strCaFile(folder + "/ca.pem"), strCertFile(folder + "/server.pem"), strKeyFile(folder + "/server.key")
{
    // The folder is wrapped in single quotes so that a path with spaces reaches the shell as one
    // word.
    const std::string f = "'" + folder + "'";
    const std::string script =
        "cd " + f + " && "
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=TrawlexTestCA -keyout ca.key -out ca.pem "
        "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign && "
        "openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout server.key -out server.csr && "
        "printf 'subjectAltName=IP:127.0.0.1\\nbasicConstraints=CA:FALSE\\n' > ext.cnf && "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 "
        "-extfile ext.cnf -out server.pem";
    // All output is thrown away; only the exit status tells whether all four commands succeeded,
    // because they are chained with &&.
    if (std::system(("(" + script + ") >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("openssl could not make the test certificates");
}

namespace {

bool SendAll(int fd, std::string_view bytes)
{
    for (size_t done = 0; done < bytes.size();) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE. The loop
        // resends whatever a partial send left over.
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Nothing came from the client, nor did it go away, for this long.
bool StaysQuiet(int fd, int nMs)
{
    pollfd polled{fd, POLLIN, 0};
    // poll returns 0 only on timeout. Incoming bytes, a hangup or an error all end the quiet.
    return poll(&polled, 1, nMs) == 0;
}

// The answer's Content-Length is the length of what follows its head.
bool IsWhole(std::string_view answer)
{
    const size_t end = answer.find("\r\n\r\n");
    if (end == std::string_view::npos)
        return false;
    std::string head(answer.substr(0, end));
    for (char& c : head)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t at = head.find("\r\ncontent-length:");
    return at != std::string::npos &&
           std::strtoull(head.c_str() + at + 17, nullptr, 10) == answer.size() - end - 4;
}

}  // namespace

CRawServer::CRawServer(std::string host) : m_strHost(std::move(host))
{
    m_nListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The port stays 0 from the zeroed struct, so bind picks a free one, and getsockname reads it
    // back.
    inet_pton(AF_INET, m_strHost.c_str(), &addr.sin_addr);
    socklen_t length = sizeof addr;
    if (bind(m_nListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(m_nListen, 64) != 0 ||
        getsockname(m_nListen, reinterpret_cast<sockaddr*>(&addr), &length) != 0 || pipe(m_stopPipe) != 0)
        throw std::runtime_error("cannot listen on " + m_strHost);
    m_nPort = ntohs(addr.sin_port);
    Listening(m_nListen, true);
    m_thread = std::thread([this] {
        for (;;) {
            pollfd fds[2] = {{m_nListen, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
            // A byte on the stop pipe ends the accept loop; a poll error ends it too.
            if (poll(fds, 2, -1) < 0 || fds[1].revents)
                return;
            const int fd = accept4(m_nListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_nAccepted += 1;
            m_open.push_back(fd);
            // Each connection gets its own thread, tagged with the era current at accept, the same
            // as CEraPool does.
            m_servers.emplace_back([this, fd, nEra = Era()] {
                tl_nConnectionEra = nEra;
                Serve(fd);
                std::lock_guard<std::mutex> lock(m_mutex);
                std::erase(m_open, fd);
                close(fd);
            });
        }
    });
}

CRawServer::~CRawServer()
{
    Listening(m_nListen, false);
    const char stop = 's';
    (void)!write(m_stopPipe[1], &stop, 1);
    // The acceptor is joined first so that m_servers stops growing before it is walked.
    m_thread.join();
    {
        // Connections still served end now: their clients may never close them.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int fd : m_open)
            shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& server : m_servers)
        server.join();
    close(m_nListen);
    close(m_stopPipe[0]);
    close(m_stopPipe[1]);
}

void CRawServer::Add(const std::string& path, CRawAnswer answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers[path] = std::move(answer);
}

int CRawServer::Accepted() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nAccepted;
}

std::vector<std::string> CRawServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void CRawServer::Serve(int fd)
{
    std::string received;
    char buffer[4096];
    for (;;) {
        size_t end = 0;
        while ((end = received.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0)
                return;
            // Bytes past the blank line stay in received, so a pipelined second request is handled
            // on the next turn of the outer loop.
            received.append(buffer, static_cast<size_t>(n));
        }
        std::string head = received.substr(0, end + 4);
        received.erase(0, end + 4);
        // The request line is enough: "GET /path HTTP/1.1".
        const size_t start = head.find(' ') + 1;
        const std::string path = head.substr(start, head.find(' ', start) - start);
        Note(Authority() + " " + path);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(std::move(head));
        }
        if (!Answer(fd, path))
            return;
    }
}

bool CRawServer::Answer(int fd, const std::string& path)
{
    // The default is a complete keep-alive answer, because IsWhole is true when Content-Length is
    // 0 and nothing follows the head.
    CRawAnswer answer{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"};
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (auto it = m_answers.find(path); it != m_answers.end())
            answer = it->second;
    }
    if (!SendAll(fd, answer.bytes))
        return false;
    if (!answer.endlessPart.empty()) {
        // The endless part is sent after every nPauseMs of silence, until the client sends
        // anything or goes away; then the connection closes.
        while (StaysQuiet(fd, answer.nPauseMs) && SendAll(fd, answer.endlessPart)) {
        }
        return false;
    }
    if (answer.bHoldOpen) {
        while (StaysQuiet(fd, 1000)) {
        }
        return false;
    }
    // The connection is kept for another request only if the announced length matches the bytes
    // actually sent.
    return IsWhole(answer.bytes);
}
