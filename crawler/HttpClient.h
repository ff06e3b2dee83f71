#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

typedef void CURL;

// Where an address is asked: the server name shown in the grid and the URL fetched.
struct CHttpTarget {
    std::string strServer;
    std::string strUrl;
};

// The final answer of the server: its status and its Content-Length (0 when absent).
struct CHttpAnswer {
    long nStatus = 0;
    int64_t nAnnounced = 0;
};

// One GET at a time over a single connection cache, kept for a whole capture so that
// a site's pages reuse their connections. Requests carry "Accept: */*" and the agent
// "HTTPConnect"; redirects are followed (at most 10); a connection not made within
// 60 s, or a transfer that receives nothing for 60 s, fails. Certificates are checked
// against the system's store, or the CA file named by CURL_CA_BUNDLE or SSL_CERT_FILE.
class CHttpClient {
public:
    CHttpClient();
    ~CHttpClient();
    CHttpClient(const CHttpClient&) = delete;
    CHttpClient& operator=(const CHttpClient&) = delete;

    // Nothing when the address parser rejects the address. Any scheme the parser takes
    // is asked with HTTP at the parsed server and port; "https" keeps TLS.
    std::optional<CHttpTarget> Parse(const std::string& address) const;

    enum class Result { Done, ClientError };

    // onAnswer is called once with the final answer, when its body begins (or at the
    // end for an answer without body); onBody with each piece of the body. Either
    // returning false ends the transfer, which then counts as Done. ClientError: the
    // client failed before or while the answer came.
    [[nodiscard]] Result Get(const std::string& url, const std::function<bool(const CHttpAnswer&)>& onAnswer,
                             const std::function<bool(std::string_view)>& onBody);

private:
    CURL* m_pCurl;
    struct curl_slist* m_pHeaders;
};
