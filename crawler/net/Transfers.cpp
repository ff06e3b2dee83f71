#include "Transfers.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "TransferObserver.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMaxTries = 2;                               // retries after a reset, time-out, 502-504
constexpr auto kMaxRetryAfter = std::chrono::seconds(60);  // the longest Retry-After waited for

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

// "host[:port]" of a normalised URL.
std::string ServerOf(std::string_view url)
{
    size_t start = url.find("://");
    start = start == std::string_view::npos ? 0 : start + 3;
    size_t end = url.find_first_of("/?#", start);
    return std::string(url.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

bool IsResetOrTimeOut(CURLcode code)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return true;
    default:
        return false;
    }
}

std::string Reason(CURLcode code, const char* detail)
{
    switch (code) {
    case CURLE_COULDNT_CONNECT: return "refused";
    case CURLE_COULDNT_RESOLVE_HOST: return "unknown host";
    case CURLE_OPERATION_TIMEDOUT: return "time-out";
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return "reset";
    case CURLE_UNSUPPORTED_PROTOCOL: return "redirect refused";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return std::string("TLS: ") + (detail && *detail ? detail : curl_easy_strerror(code));
    default:
        return detail && *detail ? detail : curl_easy_strerror(code);
    }
}

}  // namespace

struct CTransfers::Transfer {
    std::string strUrl;
    std::string strServer;
    CTransferSink* pSink = nullptr;
    CURL* pHandle = nullptr;
    Clock::time_point notBefore{};
    int nTries = 0;
    bool bWaitedRetryAfter = false;

    // This try:
    bool bAnswered = false;
    bool bSinkDone = false;  // the sink wanted no more
    bool bDeclined = false;  // the sink wanted no body at all
    bool bWithheld = false;  // an answer to ask again: its body is dropped
    long nRetryAfterS = -1;
    int64_t nDrained = 0;            // body bytes read for the tap alone
    std::unique_ptr<CWireTap> pTap;  // when the transfers are observed
    char error[CURL_ERROR_SIZE] = {};

    void NewTry(CTransferObserver* observer)
    {
        bAnswered = bSinkDone = bDeclined = bWithheld = false;
        nRetryAfterS = -1;
        nDrained = 0;
        pTap = observer ? observer->Tap() : nullptr;
        error[0] = '\0';
    }

    void EndTap(bool bRead)
    {
        if (pTap)
            pTap->OnEnd(bRead);
        pTap.reset();
    }

    // The answer's head goes to the sink, unless it is one to ask again.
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
        const char* final = nullptr;
        if (curl_easy_getinfo(pHandle, CURLINFO_EFFECTIVE_URL, &final) == CURLE_OK && final)
            answer.strFinalUrl = final;

        curl_off_t retryAfter = 0;
        const bool bRetryAfter = curl_easy_getinfo(pHandle, CURLINFO_RETRY_AFTER, &retryAfter) == CURLE_OK &&
                                 retryAfter > 0;
        if ((answer.nStatus == 429 || answer.nStatus == 503) && bRetryAfter && !bWaitedRetryAfter) {
            bWithheld = true;
            nRetryAfterS = static_cast<long>(retryAfter);
        } else if (answer.nStatus >= 502 && answer.nStatus <= 504 && nTries < kMaxTries) {
            bWithheld = true;
        } else if (!pSink->OnAnswer(answer)) {
            bSinkDone = bDeclined = true;
        }
    }

    // A body the sink declined is read on for the tap, within a limit.
    bool Drains(size_t n)
    {
        nDrained += static_cast<int64_t>(n);
        return pTap && bDeclined && nDrained <= kMaxDrainedBytes;
    }

    static size_t OnWrite(char* data, size_t size, size_t count, void* user)
    {
        Transfer& t = *static_cast<Transfer*>(user);
        const size_t n = size * count;
        if (!t.bAnswered)
            t.Answer();
        if (t.bWithheld)
            return n;
        if (!t.bSinkDone && t.pSink->OnBody(std::string_view(data, n)))
            return n;
        t.bSinkDone = true;
        return t.Drains(n) ? n : 0;
    }

    static int OnDebug(CURL* handle, curl_infotype type, char* data, size_t size, void* user)
    {
        auto* t = static_cast<Transfer*>(user);
        if (!t || !t->pTap)
            return 0;
        const std::string_view bytes(data, size);
        if (type == CURLINFO_HEADER_OUT) {
            const char* url = nullptr;  // the address of this request, redirects followed
            curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &url);
            t->pTap->OnRequest(url ? std::string_view(url) : std::string_view(t->strUrl), bytes);
        } else if (type == CURLINFO_HEADER_IN) {
            t->pTap->OnAnswerHead(bytes);
        } else if (type == CURLINFO_DATA_IN) {
            t->pTap->OnAnswerBody(bytes);
        }
        return 0;
    }
};

CTransfers::CTransfers(const Policy& policy) : m_policy(policy)
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_policy.nConnections = std::max(1, m_policy.nConnections);
    m_pMulti = curl_multi_init();
    curl_multi_setopt(m_pMulti, CURLMOPT_MAX_TOTAL_CONNECTIONS, static_cast<long>(m_policy.nConnections));
    curl_multi_setopt(m_pMulti, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(m_policy.nConnections));
    curl_multi_setopt(m_pMulti, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
    m_pHeaders = curl_slist_append(nullptr, "Accept: */*");
}

CTransfers::~CTransfers()
{
    StopAll();
    for (CURL* handle : m_freeHandles)
        curl_easy_cleanup(handle);
    curl_multi_cleanup(m_pMulti);
    curl_slist_free_all(m_pHeaders);
}

CURL* CTransfers::TakeHandle()
{
    if (!m_freeHandles.empty()) {
        CURL* handle = m_freeHandles.back();
        m_freeHandles.pop_back();
        return handle;
    }
    CURL* handle = curl_easy_init();
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, m_pHeaders);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "HTTPConnect");
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 60L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PIPEWAIT, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Transfer::OnWrite);
    curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, Transfer::OnDebug);
    if (const char* caFile = CaFile())
        curl_easy_setopt(handle, CURLOPT_CAINFO, caFile);
    return handle;
}

void CTransfers::GiveBack(CURL* handle)
{
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(handle, CURLOPT_DEBUGDATA, nullptr);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);
    m_freeHandles.push_back(handle);
}

void CTransfers::Add(std::string url, CTransferSink& sink)
{
    auto transfer = std::make_unique<Transfer>();
    transfer->strServer = ServerOf(url);
    transfer->strUrl = std::move(url);
    transfer->pSink = &sink;
    m_waiting.push_back(std::move(transfer));
}

void CTransfers::SetServerDelay(std::string_view authority, int nDelayMs)
{
    m_servers[std::string(authority)].nDelayMs = nDelayMs;
}

void CTransfers::Start(std::unique_ptr<Transfer> transfer)
{
    Server& server = m_servers[transfer->strServer];
    server.nRunning += 1;
    server.lastStart = Clock::now();
    transfer->NewTry(m_pObserver);
    CURL* handle = TakeHandle();
    transfer->pHandle = handle;
    curl_easy_setopt(handle, CURLOPT_URL, transfer->strUrl.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, transfer.get());
    // The debug stream is libcurl's only view of the bytes as they cross the wire.
    curl_easy_setopt(handle, CURLOPT_VERBOSE, transfer->pTap ? 1L : 0L);
    curl_easy_setopt(handle, CURLOPT_DEBUGDATA, transfer.get());
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, transfer->error);
    curl_multi_add_handle(m_pMulti, handle);
    m_running.emplace(handle, std::move(transfer));
}

void CTransfers::StartReady(Clock::time_point now, Clock::time_point& nextReady)
{
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (m_running.size() >= static_cast<size_t>(m_policy.nConnections))
            return;
        Server& server = m_servers[(*it)->strServer];
        const auto delay = std::chrono::milliseconds(std::max(server.nDelayMs, m_policy.nDelayMs));
        const auto ready = std::max((*it)->notBefore, server.lastStart + delay);
        if (server.nRunning >= m_policy.nConnections || ready > now) {
            if (server.nRunning < m_policy.nConnections)
                nextReady = std::min(nextReady, ready);
            ++it;
            continue;
        }
        std::unique_ptr<Transfer> transfer = std::move(*it);
        it = m_waiting.erase(it);
        Start(std::move(transfer));
    }
}

void CTransfers::Finish(CURL* handle, int result)
{
    auto it = m_running.find(handle);
    if (it == m_running.end())
        return;
    std::unique_ptr<Transfer> transfer = std::move(it->second);
    m_running.erase(it);
    curl_multi_remove_handle(m_pMulti, handle);
    m_servers[transfer->strServer].nRunning -= 1;
    transfer->pHandle = handle;

    const auto code = static_cast<CURLcode>(result);
    transfer->EndTap(code == CURLE_OK || code == CURLE_TOO_MANY_REDIRECTS);
    if (!transfer->bSinkDone && !transfer->bAnswered &&
        (code == CURLE_OK || code == CURLE_TOO_MANY_REDIRECTS))
        transfer->Answer();  // an answer without body; after too many redirects, the last one

    const bool bRetryAfter = transfer->bWithheld && transfer->nRetryAfterS >= 0;
    const bool bRetry = transfer->bWithheld ||
                        (!transfer->bSinkDone && IsResetOrTimeOut(code) && transfer->nTries < kMaxTries);
    if (bRetry) {
        GiveBack(handle);
        transfer->pHandle = nullptr;
        if (bRetryAfter) {
            transfer->bWaitedRetryAfter = true;
            transfer->notBefore = Clock::now() + std::min<std::chrono::seconds>(
                                                     std::chrono::seconds(transfer->nRetryAfterS), kMaxRetryAfter);
        } else {
            transfer->nTries += 1;
            transfer->notBefore =
                Clock::now() + std::chrono::milliseconds(m_policy.nRetryPauseMs) * (1 << (transfer->nTries - 1));
        }
        transfer->pSink->OnRetry();
        m_waiting.push_front(std::move(transfer));
        return;
    }

    CTransferEnd end;
    if (!transfer->bSinkDone && code != CURLE_OK && code != CURLE_TOO_MANY_REDIRECTS) {
        end.result = CTransferEnd::Failed;
        end.strReason = Reason(code, transfer->error);
    }
    GiveBack(handle);
    transfer->pSink->OnEnd(end);
}

void CTransfers::Run(Clock::time_point deadline)
{
    Clock::time_point now = Clock::now();
    Clock::time_point nextReady = deadline;
    StartReady(now, nextReady);
    if (m_running.empty() && m_waiting.empty())
        return;

    int nRunning = 0;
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
    curl_multi_perform(m_pMulti, &nRunning);
    if (collect() || now >= deadline)
        return;
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(std::min(nextReady, deadline) - now);
    curl_multi_poll(m_pMulti, nullptr, 0, static_cast<int>(std::clamp<int64_t>(wait.count(), 0, 1000)), nullptr);
    curl_multi_perform(m_pMulti, &nRunning);
    collect();
}

void CTransfers::Wake()
{
    curl_multi_wakeup(m_pMulti);
}

void CTransfers::StopAll()
{
    std::vector<std::unique_ptr<Transfer>> stopped;
    for (auto& [handle, transfer] : m_running) {
        curl_multi_remove_handle(m_pMulti, handle);
        GiveBack(handle);
        m_servers[transfer->strServer].nRunning -= 1;
        transfer->EndTap(false);
        stopped.push_back(std::move(transfer));
    }
    m_running.clear();
    for (auto& transfer : m_waiting)
        stopped.push_back(std::move(transfer));
    m_waiting.clear();
    for (auto& transfer : stopped)
        transfer->pSink->OnEnd({CTransferEnd::Stopped, "stopped"});
}
