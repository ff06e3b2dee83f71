// The shipped error page in a real browser: the link written to it for an address the
// copy does not hold names the address and why, and the page, opened from disk, shows
// both, never reading the fragment as markup.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "LocalNames.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

// The DOM of the page once its scripts ran, from headless Chromium; empty when Chromium
// is not there.
std::string DumpDom(const std::string& url, const fs::path& profile)
{
    const std::string command = "timeout 60 chromium --headless --no-sandbox --disable-gpu --user-data-dir='" +
                                profile.string() + "' --dump-dom '" + url + "' 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {};
    std::string dom;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        dom.append(buffer, n);
    pclose(pipe);
    return dom;
}

TEST(ErrorPage, ShowsTheAddressAsALinkAndWhyTheCopyLacksIt)
{
    if (std::system("command -v chromium >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "chromium is not installed (./build.sh test installs it)";
    CTempFolder temp("trawlex-error-page-");
    const fs::path site = temp.Path() / "host" / "d";
    fs::create_directories(site / "sub");
    fs::copy_file(fs::path(TRAWLEX_APPFOLDER) / "_Erreur.htm", site / "_Erreur.htm");
    const std::string from = "host/d/sub/page.htm";
    // The links as the crawl writes them, followed from a page of the copy.
    auto open = [&](std::string_view code, std::string_view address) {
        const std::string link = ErrorPageLink(from, "host/d/_Erreur.htm", code, address);
        EXPECT_TRUE(link.starts_with("../_Erreur.htm#")) << link;
        return DumpDom("file://" + (site / "sub").string() + "/" + link, temp.Path() / "profile");
    };

    std::string dom = open("404", "http://127.0.0.1:8080/d/missing.htm");
    ASSERT_FALSE(dom.empty());
    EXPECT_NE(dom.find("<a href=\"http://127.0.0.1:8080/d/missing.htm\">http://127.0.0.1:8080/d/missing.htm</a>"),
              std::string::npos)
        << dom;
    EXPECT_NE(dom.find("because the server answered 404 (not found)."), std::string::npos) << dom;

    // Escapes, "&" and a fragment of the address come back as they were.
    dom = open("outside", "https://example.org/a%20b/x.htm?q=1&r=%25#part");
    EXPECT_NE(dom.find("<a href=\"https://example.org/a%20b/x.htm?q=1&amp;r=%25#part\">"
                       "https://example.org/a%20b/x.htm?q=1&amp;r=%25#part</a>"),
              std::string::npos)
        << dom;
    EXPECT_NE(dom.find("because it lies outside the captured site."), std::string::npos) << dom;

    // A fragment made to inject markup or script is shown as text, and no link is made
    // of what is no web address.
    dom = open("level", "<img src=x onerror=alert(1)>");
    EXPECT_NE(dom.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos) << dom;
    EXPECT_EQ(dom.find("<img"), std::string::npos) << dom;
    dom = open("type", "javascript:alert(1)");
    EXPECT_NE(dom.find("Its address: javascript:alert(1)"), std::string::npos) << dom;
    EXPECT_EQ(dom.find("href=\"javascript:alert(1)\""), std::string::npos) << dom;
}

}  // namespace
