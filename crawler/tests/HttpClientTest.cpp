/*
 * Checks CHttpClient against a local test server. Fetch wraps Get with two callbacks. The first
 * records each answer and, by returning true only for status 200, decides whether the body is
 * read. The second appends the body as it comes. The tests compare the result code, the answers,
 * the body and what the server saw: its headers and its request log. They cover redirects, non-200
 * answers, refused connections, address parsing and TLS trust taken from the environment.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include "HttpClient.h"
#include "TempFolder.h"
#include "TestSite.h"

namespace {

// Holds everything one Get call reports.
struct Got {
    CHttpClient::Result result;
    std::vector<CHttpAnswer> answers;
    std::string body;
};

Got Fetch(CHttpClient& client, const std::string& url)
{
    Got got;
    got.result = client.Get(
        url,
        [&](const CHttpAnswer& answer) {
            got.answers.push_back(answer);
            // Returning false for any status other than 200 keeps the body unread, as
            // ANonOkAnswerIsNotRead shows with an empty body.
            return answer.nStatus == 200;
        },
        [&](std::string_view data) {
            got.body += data;
            // Always asks for more, so the whole body is collected.
            return true;
        });
    return got;
}

struct HttpClientTest : ::testing::Test {
    HttpClientTest() { KeepRequestsLocal(); }
    CTestSite site{"127.0.0.1"};
};

TEST_F(HttpClientTest, SendsTheTwoHeadersAndReadsTheAnswer)
{
    site.Add("/a.htm", "<html>a</html>");
    CHttpClient client;
    Got got = Fetch(client, site.Url("/a.htm"));
    EXPECT_EQ(got.result, CHttpClient::Result::Done);
    ASSERT_EQ(got.answers.size(), 1u);
    EXPECT_EQ(got.answers[0].nStatus, 200);
    // nAnnounced is the length the server announced: "<html>a</html>" is 14 bytes.
    EXPECT_EQ(got.answers[0].nAnnounced, 14);
    EXPECT_EQ(got.body, "<html>a</html>");
    auto headers = site.LastHeaders();
    // The client sends exactly these values for the Accept and User-Agent headers.
    EXPECT_EQ(headers.find("Accept")->second, "*/*");
    EXPECT_EQ(headers.find("User-Agent")->second, "HTTPConnect");
}

TEST_F(HttpClientTest, FollowsRedirectsToTheFinalAnswer)
{
    // A CAnswer gives the status, the body and extra headers, here a relative Location.
    site.Add("/old.htm", CAnswer{302, "moved", {{"Location", "/new.htm"}}});
    site.Add("/new.htm", "new");
    site.Add("/loop.htm", CAnswer{302, "", {{"Location", "/loop.htm"}}});
    CHttpClient client;
    Got got = Fetch(client, site.Url("/old.htm"));
    EXPECT_EQ(got.body, "new");
    // The redirect is followed inside Get, so the callback sees only the final 200 answer.
    ASSERT_EQ(got.answers.size(), 1u);
    EXPECT_EQ(got.answers[0].nStatus, 200);

    // Past ten hops the last redirect is the answer.
    ClearRequestLog();
    got = Fetch(client, site.Url("/loop.htm"));
    EXPECT_EQ(got.result, CHttpClient::Result::Done);
    ASSERT_EQ(got.answers.size(), 1u);
    EXPECT_EQ(got.answers[0].nStatus, 302);
    // Eleven requests: the first plus ten followed redirects; the eleventh 302 is reported as the
    // answer instead of being followed.
    EXPECT_EQ(RequestLog().size(), 11u);
}

TEST_F(HttpClientTest, ANonOkAnswerIsNotRead)
{
    // The 404 body is large, yet only its announced size reaches the caller, because the answer
    // callback refused it.
    site.Add("/gone.htm", CAnswer{404, std::string(100000, 'x'), {}});
    CHttpClient client;
    Got got = Fetch(client, site.Url("/gone.htm"));
    EXPECT_EQ(got.result, CHttpClient::Result::Done);
    ASSERT_EQ(got.answers.size(), 1u);
    EXPECT_EQ(got.answers[0].nStatus, 404);
    EXPECT_EQ(got.answers[0].nAnnounced, 100000);
    EXPECT_EQ(got.body, "");
}

TEST_F(HttpClientTest, ARefusedConnectionIsAClientError)
{
    CHttpClient client;
    // Nothing listens on port 1 here, so the connection fails and no answer callback runs.
    Got got = Fetch(client, "http://127.0.0.1:1/x.gif");
    EXPECT_EQ(got.result, CHttpClient::Result::ClientError);
    EXPECT_TRUE(got.answers.empty());
}

TEST_F(HttpClientTest, ParsesAddresses)
{
    CHttpClient client;
    // Parse keeps the port and query in strUrl, drops the fragment, and strServer holds the host
    // alone.
    std::optional<CHttpTarget> target = client.Parse("http://127.0.0.1:8080/d/x.htm?q=1#top");
    ASSERT_TRUE(target);
    EXPECT_EQ(target->strServer, "127.0.0.1");
    EXPECT_EQ(target->strUrl, "http://127.0.0.1:8080/d/x.htm?q=1");
    // Rejected: no scheme, a port above 65535, an unclosed IPv6 bracket, and a blank in the path.
    EXPECT_FALSE(client.Parse("//cdn/x.gif"));
    EXPECT_FALSE(client.Parse("http://h:99999/x.htm"));
    EXPECT_FALSE(client.Parse("http://[::1/x.htm"));
    EXPECT_FALSE(client.Parse("http://h/a b.htm"));

    // Any scheme the parser takes is asked with HTTP at its server and port.
    target = client.Parse("ftp://127.0.0.1/x.gif");
    ASSERT_TRUE(target);
    // The ftp address becomes an http one at port 21, ftp's well-known port.
    EXPECT_EQ(target->strUrl, "http://127.0.0.1:21/x.gif");
    site.Add("/f.gif", "GIF");
    // With the site's explicit port, the rewritten ftp address reaches the HTTP test server and
    // fetches its file.
    target = client.Parse("ftp://" + site.Authority() + "/f.gif");
    ASSERT_TRUE(target);
    EXPECT_EQ(Fetch(client, target->strUrl).body, "GIF");
}

TEST(HttpClientTls, TrustsTheCaNamedInTheEnvironment)
{
    KeepRequestsLocal();
    CTempFolder folder{"trawlex-crawler-"};
    CTestCertificates certificates(folder.Path());
    CTestSite site("127.0.0.1", certificates.strCertFile, certificates.strKeyFile);
    site.Add("/s.htm", "secure");

    // With both variables cleared, the client falls back to the system store, which fails the TLS
    // check.
    unsetenv("CURL_CA_BUNDLE");
    unsetenv("SSL_CERT_FILE");
    {
        CHttpClient client;  // the system's store does not know the test CA
        EXPECT_EQ(Fetch(client, site.Url("/s.htm")).result, CHttpClient::Result::ClientError);
    }
    // A new client is built after SSL_CERT_FILE names the test CA, and this one completes the
    // fetch.
    setenv("SSL_CERT_FILE", certificates.strCaFile.c_str(), 1);
    CHttpClient client;
    // An https address passes through Parse unchanged.
    ASSERT_EQ(client.Parse(site.Url("/s.htm"))->strUrl, site.Url("/s.htm"));
    Got got = Fetch(client, site.Url("/s.htm"));
    EXPECT_EQ(got.result, CHttpClient::Result::Done);
    EXPECT_EQ(got.body, "secure");
}

}  // namespace
