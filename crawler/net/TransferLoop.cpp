#include "TransferLoop.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "TransferBudget.h"
#include "TransferObserver.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int64_t kMaxHeadBytes = 200 * 1024;  // one answer's head; libcurl refuses 300 KB itself, as a reset
constexpr int kRetriesAfterFailure = 2;        // after a reset, a time-out, a 502-504 answer
constexpr int kRetriesAfterStall = 1;

// The CA file named in the environment, as the curl tool reads it.
const char* CaFile()
{
    for (const char* name : {"CURL_CA_BUNDLE", "SSL_CERT_FILE"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return nullptr;
}

std::string LibcurlFailure(const char* what)
{
    return std::string("libcurl: ") + what;
}

// Why a try failed, and how many retries such a failure gets.
struct CFailure {
    std::string strReason;
    int nMaxRetries = 0;
};

}  // namespace

struct CTransferLoop::Transfer {
    std::string strUrl;
    std::string strServer;
    uint64_t nOrder = 0;
    struct curl_slist* pHeaders = nullptr;  // the common ones, or its own with its validators
    bool bOwnHeaders = false;
    CTransferSink* pSink = nullptr;
    CURL* pHandle = nullptr;
    Clock::time_point notBefore{};
    std::chrono::milliseconds timeLimit{};     // 0: none
    std::optional<Clock::time_point> deadline;  // with a time limit, from the first start
    int nRetries = 0;
    bool bWaitedRetryAfter = false;

    // This try:
    bool bAnswered = false;
    bool bSinkDone = false;     // the sink wanted no more
    bool bWithheld = false;     // an answer to ask again: its body is dropped
    bool bHeadTooLarge = false;
    int64_t nHeadBytes = 0;     // of the answer's head so far
    curl_off_t nUnwantedFrom = -1;  // the bytes received when the body became unwanted
    long nRetryAfterS = -1;
    std::unique_ptr<CWireTap> pTap;  // when the transfers are observed
    char error[CURL_ERROR_SIZE] = {};

    ~Transfer()
    {
        if (bOwnHeaders)
            curl_slist_free_all(pHeaders);
    }

    void NewTry(CURL* handle, CTransferObserver* observer)
    {
        pHandle = handle;
        bAnswered = bSinkDone = bWithheld = bHeadTooLarge = false;
        nHeadBytes = 0;
        nUnwantedFrom = -1;
        nRetryAfterS = -1;
        pTap = observer ? observer->Tap() : nullptr;
        error[0] = '\0';
    }

    void EndTap(bool bRead)
    {
        if (pTap)
            pTap->OnEnd(bRead);
        pTap.reset();
    }

    bool Unwanted() const { return bSinkDone || bWithheld; }

    // The answer's head goes to the sink, unless it is one to ask again. (An information
    // libcurl cannot give leaves its value as it was: absent.)
    void Answer()
    {
        bAnswered = true;
        CHttpAnswer answer;
        curl_easy_getinfo(pHandle, CURLINFO_RESPONSE_CODE, &answer.nStatus);
        curl_off_t length = -1;
        curl_easy_getinfo(pHandle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        answer.nAnnounced = length < 0 ? 0 : static_cast<int64_t>(length);
        const char* type = nullptr;
        if (curl_easy_getinfo(pHandle, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
            answer.strContentType = type;
        const char* location = nullptr;
        if (curl_easy_getinfo(pHandle, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
            answer.strRedirect = location;
        answer.strETag = Header("ETag");
        answer.strLastModified = Header("Last-Modified");
        long nVersion = 0;
        curl_easy_getinfo(pHandle, CURLINFO_HTTP_VERSION, &nVersion);
        answer.bMultiplexed = nVersion >= CURL_HTTP_VERSION_2_0;

        curl_off_t retryAfter = 0;
        const bool bRetryAfter = curl_easy_getinfo(pHandle, CURLINFO_RETRY_AFTER, &retryAfter) == CURLE_OK &&
                                 retryAfter > 0;
        if ((answer.nStatus == 429 || answer.nStatus == 503) && bRetryAfter && !bWaitedRetryAfter) {
            bWithheld = true;
            nRetryAfterS = static_cast<long>(retryAfter);
        } else if (answer.nStatus >= 502 && answer.nStatus <= 504 && nRetries < kRetriesAfterFailure) {
            bWithheld = true;
        } else if (!pSink->OnAnswer(answer)) {
            bSinkDone = true;
        }
    }

    std::string Header(const char* name) const
    {
        struct curl_header* header = nullptr;
        if (curl_easy_header(pHandle, name, 0, CURLH_HEADER, -1, &header) != CURLHE_OK || !header->value)
            return {};
        return header->value;
    }

    // An unwanted body is read on to its end, so that its connection stays open for the
    // next request, unless more than kMaxDroppedBytes of it are still to come (or, its
    // length unknown, have come since): then cutting it, and the connection, is cheaper.
    // An observer sees it whole up to kMaxTappedDropBytes.
    bool KeepsDropping()
    {
        curl_off_t received = 0;
        curl_off_t length = -1;
        curl_easy_getinfo(pHandle, CURLINFO_SIZE_DOWNLOAD_T, &received);
        curl_easy_getinfo(pHandle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (nUnwantedFrom < 0)
            nUnwantedFrom = received;
        const int64_t nLimit = pTap ? kMaxTappedDropBytes : kMaxDroppedBytes;
        return (length >= 0 ? length - received : received - nUnwantedFrom) <= nLimit;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user)
    {
        Transfer& t = *static_cast<Transfer*>(user);
        const size_t n = size * count;
        // Each answer's head counts alone: an interim one does not weigh on the next.
        if (std::string_view(data, n).starts_with("HTTP/"))
            t.nHeadBytes = 0;
        t.nHeadBytes += static_cast<int64_t>(n);
        if (t.nHeadBytes > kMaxHeadBytes) {
            t.bHeadTooLarge = true;
            return 0;
        }
        return n;
    }

    static size_t OnWrite(char* data, size_t size, size_t count, void* user)
    {
        Transfer& t = *static_cast<Transfer*>(user);
        const size_t n = size * count;
        if (!t.bAnswered)
            t.Answer();
        if (!t.Unwanted() && !t.pSink->OnBody(std::string_view(data, n)))
            t.bSinkDone = true;
        if (t.Unwanted() && !t.KeepsDropping())
            return 0;
        return n;
    }

    // libcurl's only view of the bytes as they cross the wire, before any decoding.
    static int OnDebug(CURL* handle, curl_infotype type, char* data, size_t size, void* user)
    {
        auto* t = static_cast<Transfer*>(user);
        if (!t || !t->pTap)
            return 0;
        const std::string_view bytes(data, size);
        if (type == CURLINFO_HEADER_OUT) {
            const char* url = nullptr;
            curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &url);
            t->pTap->OnRequest(url ? std::string_view(url) : std::string_view(t->strUrl), bytes);
        } else if (type == CURLINFO_HEADER_IN) {
            t->pTap->OnAnswerHead(bytes);
        } else if (type == CURLINFO_DATA_IN) {
            t->pTap->OnAnswerBody(bytes);
        }
        return 0;
    }

    // What a failed try says; a time-out after the request went out is a stall.
    CFailure Failure(CURLcode code) const
    {
        switch (code) {
        case CURLE_OPERATION_TIMEDOUT: {
            long nRequestBytes = 0;
            curl_easy_getinfo(pHandle, CURLINFO_REQUEST_SIZE, &nRequestBytes);
            return nRequestBytes > 0 ? CFailure{"stalled", kRetriesAfterStall}
                                     : CFailure{"time-out", kRetriesAfterFailure};
        }
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
            return {"reset", kRetriesAfterFailure};
        case CURLE_COULDNT_CONNECT:
            return {"refused"};
        case CURLE_COULDNT_RESOLVE_HOST:
            return {"unknown host"};
        case CURLE_WRITE_ERROR:
            return {bHeadTooLarge ? "header too large" : Detail(code)};
        // libcurl's answer to a head line over its limit: it cannot hold the line.
        case CURLE_OUT_OF_MEMORY:
            return {bAnswered ? Detail(code) : "header too large"};
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            return {"TLS: " + Detail(code)};
        default:
            return {Detail(code)};
        }
    }

    std::string Detail(CURLcode code) const { return error[0] ? error : curl_easy_strerror(code); }
};

CTransferLoop::CTransferLoop(const Policy& policy) : m_policy(policy)
{
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    m_policy.nConnections = std::max(1, m_policy.nConnections);
    m_pMulti = curl_multi_init();
    m_pHeaders = curl_slist_append(nullptr, "Accept: */*");
    if (initialised != CURLE_OK) {
        m_strBroken = LibcurlFailure(curl_easy_strerror(initialised));
        return;
    }
    if (!m_pMulti || !m_pHeaders) {
        m_strBroken = LibcurlFailure("out of memory");
        return;
    }
    for (const auto& [option, value] : {std::pair{CURLMOPT_MAX_HOST_CONNECTIONS, long{m_policy.nConnections}},
                                        std::pair{CURLMOPT_PIPELINING, long{CURLPIPE_MULTIPLEX}}}) {
        if (const CURLMcode code = curl_multi_setopt(m_pMulti, option, value); code != CURLM_OK) {
            m_strBroken = LibcurlFailure(curl_multi_strerror(code));
            return;
        }
    }
    KeepConnections(1);
}

CTransferLoop::~CTransferLoop()
{
    StopAll();
    for (CURL* handle : m_freeHandles)
        curl_easy_cleanup(handle);
    // Nothing is left to do about a failure here.
    (void)curl_multi_cleanup(m_pMulti);
    curl_slist_free_all(m_pHeaders);
}

// libcurl keeps at most 4 idle connections per transfer under way unless told otherwise:
// with few transfers running (a level's end, a quiet spell) it would close connections
// that the next level needs, and their handshakes would be paid again.
void CTransferLoop::KeepConnections(size_t nServers)
{
    const long nKept = static_cast<long>(
        std::min<size_t>(kMaxOpenConnections, static_cast<size_t>(m_policy.nConnections) * nServers));
    for (CURLMoption option : {CURLMOPT_MAXCONNECTS, CURLMOPT_MAX_TOTAL_CONNECTIONS})
        if (const CURLMcode code = curl_multi_setopt(m_pMulti, option, nKept); code != CURLM_OK)
            NoteBroken(code);
}

CTransferLoop::Server& CTransferLoop::ServerNamed(const std::string& strName)
{
    auto [it, bNew] = m_servers.try_emplace(strName);
    if (bNew) {
        it->second.nMaxRunning = m_policy.nServerConnections > 0 ? m_policy.nServerConnections : m_policy.nConnections;
        KeepConnections(m_servers.size());
    }
    return it->second;
}

CURL* CTransferLoop::TakeHandle(std::string& strError)
{
    if (!m_freeHandles.empty()) {
        CURL* handle = m_freeHandles.back();
        m_freeHandles.pop_back();
        return handle;
    }
    CURL* handle = curl_easy_init();
    if (!handle) {
        strError = LibcurlFailure("out of memory");
        return nullptr;
    }
    CURLcode code = CURLE_OK;
    auto set = [&](CURLoption option, auto value) {
        if (code == CURLE_OK)
            code = curl_easy_setopt(handle, option, value);
    };
    set(CURLOPT_HTTPHEADER, m_pHeaders);
    set(CURLOPT_USERAGENT, "HTTPConnect");
    set(CURLOPT_ACCEPT_ENCODING, "");
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_CONNECTTIMEOUT, 60L);
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(m_policy.times.stall.count()));
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PIPEWAIT, 1L);
    set(CURLOPT_HEADERFUNCTION, Transfer::OnHeader);
    set(CURLOPT_WRITEFUNCTION, Transfer::OnWrite);
    set(CURLOPT_DEBUGFUNCTION, Transfer::OnDebug);
    if (const char* caFile = CaFile())
        set(CURLOPT_CAINFO, caFile);
    if (code != CURLE_OK) {
        curl_easy_cleanup(handle);
        strError = LibcurlFailure(curl_easy_strerror(code));
        return nullptr;
    }
    return handle;
}

void CTransferLoop::GiveBack(CURL* handle)
{
    // Clearing pointers cannot fail.
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, nullptr);
    curl_easy_setopt(handle, CURLOPT_DEBUGDATA, nullptr);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, m_pHeaders);
    m_freeHandles.push_back(handle);
}

void CTransferLoop::Add(const CAddress& address, CTransferSink& sink, const Request& request)
{
    auto transfer = std::make_unique<Transfer>();
    transfer->strServer = address.Authority();
    transfer->strUrl = address.Text();
    transfer->nOrder = request.nOrder;
    transfer->pSink = &sink;
    transfer->timeLimit = request.timeLimit;
    transfer->pHeaders = m_pHeaders;
    // A validator is sent back as it came; one that would break the request is not.
    auto usable = [](const std::string& value) {
        return !value.empty() && value.find_first_of("\r\n") == std::string::npos;
    };
    if (usable(request.strETag) || usable(request.strLastModified)) {
        transfer->bOwnHeaders = true;
        transfer->pHeaders = curl_slist_append(nullptr, "Accept: */*");
        if (usable(request.strETag) && transfer->pHeaders)
            transfer->pHeaders = curl_slist_append(transfer->pHeaders, ("If-None-Match: " + request.strETag).c_str());
        if (usable(request.strLastModified) && transfer->pHeaders)
            transfer->pHeaders =
                curl_slist_append(transfer->pHeaders, ("If-Modified-Since: " + request.strLastModified).c_str());
        if (!transfer->pHeaders) {
            transfer->pSink->OnEnd({CTransferEnd::Failed, LibcurlFailure("out of memory")});
            return;
        }
    }
    ServerNamed(transfer->strServer);
    Queue(std::move(transfer));
}

void CTransferLoop::Queue(std::unique_ptr<Transfer> transfer)
{
    auto later = std::upper_bound(m_waiting.begin(), m_waiting.end(), transfer->nOrder,
                                  [](uint64_t n, const auto& waiting) { return n < waiting->nOrder; });
    m_waiting.insert(later, std::move(transfer));
}

void CTransferLoop::SetServerDelay(std::string_view authority, int nDelayMs)
{
    ServerNamed(std::string(authority)).nDelayMs = nDelayMs;
}

void CTransferLoop::SetServerConnections(std::string_view authority, int nConnections)
{
    ServerNamed(std::string(authority)).nMaxRunning = nConnections;
}

void CTransferLoop::Released(const std::string& strServer)
{
    ServerNamed(strServer).nRunning -= 1;
    if (m_policy.pBudget)
        m_policy.pBudget->Give();
}

std::string CTransferLoop::Start(Transfer& transfer, Clock::time_point now)
{
    if (transfer.timeLimit.count() > 0 && !transfer.deadline)
        transfer.deadline = now + transfer.timeLimit;
    std::string strError;
    CURL* handle = TakeHandle(strError);
    if (!handle)
        return strError;
    transfer.NewTry(handle, m_pObserver);
    CURLcode code = curl_easy_setopt(handle, CURLOPT_URL, transfer.strUrl.c_str());
    if (code == CURLE_OK)
        code = curl_easy_setopt(handle, CURLOPT_HTTPHEADER, transfer.pHeaders);
    for (CURLoption option : {CURLOPT_WRITEDATA, CURLOPT_HEADERDATA, CURLOPT_DEBUGDATA})
        if (code == CURLE_OK)
            code = curl_easy_setopt(handle, option, &transfer);
    // The debug stream, which an observer reads, runs only when verbose.
    if (code == CURLE_OK)
        code = curl_easy_setopt(handle, CURLOPT_VERBOSE, transfer.pTap ? 1L : 0L);
    if (code == CURLE_OK)
        code = curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, transfer.error);
    if (code != CURLE_OK) {
        GiveBack(handle);
        return LibcurlFailure(curl_easy_strerror(code));
    }
    if (const CURLMcode added = curl_multi_add_handle(m_pMulti, handle); added != CURLM_OK) {
        GiveBack(handle);
        return LibcurlFailure(curl_multi_strerror(added));
    }
    return {};
}

bool CTransferLoop::StartReady(Clock::time_point now, Clock::time_point& nextReady)
{
    std::vector<std::pair<std::unique_ptr<Transfer>, std::string>> failed;
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (m_running.size() >= static_cast<size_t>(m_policy.nConnections))
            break;
        Server& server = ServerNamed((*it)->strServer);
        const auto delay = std::chrono::milliseconds(std::max(server.nDelayMs, m_policy.nDelayMs));
        const auto ready = std::max((*it)->notBefore, server.lastStart + delay);
        if (server.nRunning >= server.nMaxRunning || ready > now) {
            if (server.nRunning < server.nMaxRunning)
                nextReady = std::min(nextReady, ready);
            ++it;
            continue;
        }
        if (m_policy.pBudget && !m_policy.pBudget->Take(*this))
            break;  // woken when another loop gives one back
        std::unique_ptr<Transfer> transfer = std::move(*it);
        it = m_waiting.erase(it);
        if (std::string strError = Start(*transfer, now); !strError.empty()) {
            if (m_policy.pBudget)
                m_policy.pBudget->Give();
            failed.emplace_back(std::move(transfer), std::move(strError));
            continue;
        }
        server.nRunning += 1;
        server.lastStart = now;
        CURL* handle = transfer->pHandle;
        m_running.emplace(handle, std::move(transfer));
    }
    // Told after the loop: a sink may add transfers when it hears its end.
    for (auto& [transfer, strError] : failed)
        End(std::move(transfer), {CTransferEnd::Failed, strError});
    return !failed.empty();
}

void CTransferLoop::End(std::unique_ptr<Transfer> transfer, const CTransferEnd& end)
{
    transfer->EndTap(false);
    if (transfer->pHandle)
        GiveBack(transfer->pHandle);
    transfer->pHandle = nullptr;
    transfer->pSink->OnEnd(end);
}

void CTransferLoop::Finish(CURL* handle, int result)
{
    auto it = m_running.find(handle);
    if (it == m_running.end())
        return;
    std::unique_ptr<Transfer> transfer = std::move(it->second);
    m_running.erase(it);
    Released(transfer->strServer);
    Remove(handle);

    const auto code = static_cast<CURLcode>(result);
    transfer->EndTap(code == CURLE_OK);
    if (!transfer->bAnswered && code == CURLE_OK)
        transfer->Answer();  // an answer without body
    if (transfer->bSinkDone || (code == CURLE_OK && !transfer->bWithheld)) {
        End(std::move(transfer), {});
        return;
    }
    const auto now = Clock::now();
    if (transfer->deadline && now >= *transfer->deadline) {
        End(std::move(transfer), {CTransferEnd::Failed, "time-out"});
        return;
    }

    const CFailure failure = transfer->Failure(code);
    if (transfer->bWithheld && transfer->nRetryAfterS >= 0) {
        transfer->bWaitedRetryAfter = true;
        transfer->notBefore =
            now + std::min<std::chrono::milliseconds>(std::chrono::seconds(transfer->nRetryAfterS),
                                                      m_policy.times.maxRetryAfter);
    } else if (transfer->bWithheld || transfer->nRetries < failure.nMaxRetries) {
        transfer->nRetries += 1;
        transfer->notBefore = now + m_policy.times.retryPause * (1 << (transfer->nRetries - 1));
    } else {
        End(std::move(transfer), {CTransferEnd::Failed, failure.strReason});
        return;
    }
    // No time left for another try.
    if (transfer->deadline && transfer->notBefore >= *transfer->deadline) {
        End(std::move(transfer), {CTransferEnd::Failed, "time-out"});
        return;
    }
    GiveBack(handle);
    transfer->pHandle = nullptr;
    transfer->pSink->OnRetry();
    Queue(std::move(transfer));
}

// A handle libcurl does not let go leaves the multi handle in doubt.
void CTransferLoop::Remove(CURL* handle)
{
    if (const CURLMcode removed = curl_multi_remove_handle(m_pMulti, handle); removed != CURLM_OK)
        NoteBroken(removed);
}

// Time limits are kept here rather than by libcurl, which does not look at them while a
// transfer waits for a connection to its server (behind a stalled one, say).
bool CTransferLoop::EndOverdue(Clock::time_point now, Clock::time_point& nextCheck)
{
    std::vector<std::unique_ptr<Transfer>> overdue;
    for (auto it = m_running.begin(); it != m_running.end();) {
        const std::optional<Clock::time_point>& deadline = it->second->deadline;
        if (!deadline || *deadline > now) {
            if (deadline)
                nextCheck = std::min(nextCheck, *deadline);
            ++it;
            continue;
        }
        Released(it->second->strServer);
        Remove(it->first);
        overdue.push_back(std::move(it->second));
        it = m_running.erase(it);
    }
    for (auto& transfer : overdue)
        End(std::move(transfer), {CTransferEnd::Failed, "time-out"});
    return !overdue.empty();
}

// The first failure of the multi handle is the one told. It is noted where it happens
// and acted on by Run, outside any loop over the transfers.
void CTransferLoop::NoteBroken(int code)
{
    if (m_strBroken.empty())
        m_strBroken = LibcurlFailure(curl_multi_strerror(static_cast<CURLMcode>(code)));
}

bool CTransferLoop::GoesOn()
{
    if (m_strBroken.empty())
        return true;
    EndAll({CTransferEnd::Failed, m_strBroken});
    return false;
}

bool CTransferLoop::Run(Clock::time_point deadline)
{
    if (!GoesOn())
        return false;
    Clock::time_point now = Clock::now();
    Clock::time_point nextReady = deadline;
    const bool bOverdue = EndOverdue(now, nextReady);
    const bool bUnstarted = StartReady(now, nextReady);
    if (bOverdue || bUnstarted || (m_running.empty() && m_waiting.empty()))
        return GoesOn();

    auto perform = [this] {
        int nRunning = 0;
        if (const CURLMcode code = curl_multi_perform(m_pMulti, &nRunning); code != CURLM_OK)
            NoteBroken(code);
        return m_strBroken.empty();
    };
    auto collect = [this] {
        bool bEnded = false;
        int nLeft = 0;
        while (CURLMsg* msg = curl_multi_info_read(m_pMulti, &nLeft)) {
            if (msg->msg != CURLMSG_DONE)
                continue;
            Finish(msg->easy_handle, msg->data.result);
            bEnded = true;
        }
        return bEnded;
    };
    // What ended made room: the transfers waiting go out at once, so that their servers
    // work while the caller deals with what came.
    auto startNext = [&] {
        StartReady(Clock::now(), nextReady);
        perform();
    };
    if (!perform())
        return GoesOn();
    if (collect()) {
        startNext();
        return GoesOn();
    }
    if (now >= deadline)
        return GoesOn();
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(std::min(nextReady, deadline) - now);
    const CURLMcode polled = curl_multi_poll(m_pMulti, nullptr, 0,
                                             static_cast<int>(std::clamp<int64_t>(wait.count(), 0, 1000)), nullptr);
    if (polled != CURLM_OK)
        NoteBroken(polled);
    else if (perform() && collect())
        startNext();
    return GoesOn();
}

void CTransferLoop::Wake()
{
    // A wake-up that fails costs at most the rest of the poll's second.
    curl_multi_wakeup(m_pMulti);
}

void CTransferLoop::EndAll(const CTransferEnd& end)
{
    std::vector<std::unique_ptr<Transfer>> ended;
    for (auto& [handle, transfer] : m_running) {
        Remove(handle);
        Released(transfer->strServer);
        ended.push_back(std::move(transfer));
    }
    m_running.clear();
    for (auto& transfer : m_waiting)
        ended.push_back(std::move(transfer));
    m_waiting.clear();
    for (auto& transfer : ended)
        End(std::move(transfer), end);
}

void CTransferLoop::StopAll()
{
    EndAll({CTransferEnd::Stopped, "stopped"});
}
