/*
 * Wraps one libcurl easy handle for GETs made one after another. Parse turns an address into the
 * server name and the URL to fetch. Get runs a transfer whose write callback, OnWrite, reports the
 * answer once through a Transfer and then streams the body to the caller. The handle and its
 * header list live as long as the client, so connections carry over from one Get to the next.
 */
#include "HttpClient.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextDeleter {
    void operator()(char* text) const { curl_free(text); }
};
using UrlPtr = std::unique_ptr<CURLU, UrlDeleter>;
using TextPtr = std::unique_ptr<char, TextDeleter>;

// Null when curl cannot give the part. A text it does give is released with curl_free.
TextPtr GetPart(CURLU* url, CURLUPart part, unsigned int flags = 0)
{
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK)
        return nullptr;
    return TextPtr(text);
}

// The CA file named in the environment, as the curl tool reads it.
const char* CaFile()
{
    // CURL_CA_BUNDLE wins over SSL_CERT_FILE, and an empty value counts as unset.
    for (const char* name : {"CURL_CA_BUNDLE", "SSL_CERT_FILE"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return nullptr;
}

// State of one Get, reached by OnWrite through CURLOPT_WRITEDATA. It holds references to the
// caller's callbacks, so it must not outlive Get.
struct Transfer {
    CURL* pCurl;
    const std::function<bool(const CHttpAnswer&)>& onAnswer;
    const std::function<bool(std::string_view)>& onBody;
    bool bAnswered = false;
    bool bStopped = false;

    bool Answer()
    {
        // Marked before onAnswer runs, so Get never reports the answer a second time, whatever
        // onAnswer returns.
        bAnswered = true;
        CHttpAnswer answer;
        curl_easy_getinfo(pCurl, CURLINFO_RESPONSE_CODE, &answer.nStatus);
        curl_off_t length = -1;
        curl_easy_getinfo(pCurl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        // curl gives -1 when no Content-Length came, and that becomes 0.
        answer.nAnnounced = length < 0 ? 0 : static_cast<int64_t>(length);
        return onAnswer(answer);
    }
};

size_t OnWrite(char* data, size_t size, size_t count, void* user)
{
    Transfer& transfer = *static_cast<Transfer*>(user);
    // Returning anything but n makes curl abort with a write error. bStopped tells Get that a
    // callback asked for the stop, so it is not a failure.
    size_t n = size * count;
    if ((!transfer.bAnswered && !transfer.Answer()) || !transfer.onBody(std::string_view(data, n))) {
        transfer.bStopped = true;
        return 0;
    }
    return n;
}

}  // namespace

CHttpClient::CHttpClient()
{
    static std::once_flag once;
    // curl_global_init must run once per process before any handle exists, however many clients
    // are built.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_pCurl = curl_easy_init();
    // curl keeps a pointer to this list rather than a copy, so the list is kept in m_pHeaders
    // until the destructor.
    m_pHeaders = curl_slist_append(nullptr, "Accept: */*");
    curl_easy_setopt(m_pCurl, CURLOPT_HTTPHEADER, m_pHeaders);
    curl_easy_setopt(m_pCurl, CURLOPT_USERAGENT, "HTTPConnect");
    curl_easy_setopt(m_pCurl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_pCurl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_pCurl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(m_pCurl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(m_pCurl, CURLOPT_CONNECTTIMEOUT, 60L);
    // Less than 1 byte per second for 60 seconds fails the transfer.
    curl_easy_setopt(m_pCurl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_pCurl, CURLOPT_LOW_SPEED_TIME, 60L);
    // Lets timeouts work without signals, which other threads could otherwise receive.
    curl_easy_setopt(m_pCurl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_pCurl, CURLOPT_WRITEFUNCTION, OnWrite);
    if (const char* caFile = CaFile())
        curl_easy_setopt(m_pCurl, CURLOPT_CAINFO, caFile);
}

CHttpClient::~CHttpClient()
{
    // The handle goes first, before the header list it points to.
    curl_easy_cleanup(m_pCurl);
    curl_slist_free_all(m_pHeaders);
}

std::optional<CHttpTarget> CHttpClient::Parse(const std::string& address) const
{
    UrlPtr url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    TextPtr host = GetPart(url.get(), CURLUPART_HOST);
    TextPtr scheme = GetPart(url.get(), CURLUPART_SCHEME);
    if (!host || !*host || !scheme)
        return std::nullopt;
    if (std::string_view(scheme.get()) != "https") {
        TextPtr port = GetPart(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
        if (!port || curl_url_set(url.get(), CURLUPART_SCHEME, "http", 0) != CURLUE_OK ||
            curl_url_set(url.get(), CURLUPART_PORT, port.get(), 0) != CURLUE_OK)
            return std::nullopt;
    }
    curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0);  // never sent
    TextPtr full = GetPart(url.get(), CURLUPART_URL, CURLU_NO_DEFAULT_PORT);
    if (!full)
        return std::nullopt;
    return CHttpTarget{host.get(), full.get()};
}

CHttpClient::Result CHttpClient::Get(const std::string& url, const std::function<bool(const CHttpAnswer&)>& onAnswer,
                                     const std::function<bool(std::string_view)>& onBody)
{
    Transfer transfer{m_pCurl, onAnswer, onBody};
    curl_easy_setopt(m_pCurl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(m_pCurl, CURLOPT_WRITEDATA, &transfer);
    CURLcode rc = curl_easy_perform(m_pCurl);
    // transfer lives in this stack frame, so the handle must not keep its address.
    curl_easy_setopt(m_pCurl, CURLOPT_WRITEDATA, nullptr);
    // A stop asked by a callback reaches here as a curl write error, and it counts as Done.
    if (transfer.bStopped)
        return Result::Done;
    // Too many redirects leaves the last redirect as the answer.
    if (rc != CURLE_OK && !(rc == CURLE_TOO_MANY_REDIRECTS && !transfer.bAnswered))
        return Result::ClientError;
    // An answer without a body never reached OnWrite, so it is reported here. onAnswer's return no
    // longer matters.
    if (!transfer.bAnswered)
        transfer.Answer();
    return Result::Done;
}
