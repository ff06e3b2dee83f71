/*
 * Tests the CDXJ index: the SurtKey form of addresses, the line that CdxjLine writes for one
 * entry, and CCdxjIndex writing many entries in sorted order through bounded runs, into a file
 * that replaces the one already there.
 */
#include "CdxjIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "FileText.h"
#include "TempFolder.h"

// The keys as warcio's getSurt gives them (computed with warcio 2.4.11).
TEST(CdxjIndex, KeysAreWarciosSurt)
{
    // The cases show: lowercase, host labels reversed and joined by commas, a leading www or www2
    // label dropped but not a longer label that starts with www, ports 80 and 443 dropped, the
    // fragment and user info dropped, query pairs sorted, and a non-HTTP address kept as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"http://www.Example.org:8080/A/b.HTM?b=2&a=1#frag", "org,example:8080)/a/b.htm?a=1&b=2"},
        {"https://www2.example.org/", "org,example)/"},
        {"http://example.org", "org,example)/"},
        {"http://127.0.0.1:8931/index.htm", "1,0,0,127:8931)/index.htm"},
        {"https://example.org:443/x", "org,example)/x"},
        {"http://example.org:80/x/", "org,example)/x/"},
        {"http://wwwexample.org/x", "org,wwwexample)/x"},
        {"http://example.org/a%2Fb?z&&a=", "org,example)/a%2fb?&a=&z"},
        {"http://example.org/?", "org,example)/"},
        {"http://user:pw@example.org/p", "org,example)/p"},
        {"http://[::1]:8080/p?q", "[::1]:8080)/p?q"},
        {"http://example.org/a b\"c<d>{e}`f'?x y'z\"", "org,example)/a%20b%22c%3Cd%3E%7Be%7D%60f'?x%20y%27z%22"},
        {"ftp://example.org/x", "ftp://example.org/x"},
        {"http://example.org/caf\xc3\xa9", "org,example)/caf%C3%A9"},
    };
    for (const auto& [url, key] : cases)
        EXPECT_EQ(SurtKey(url), key) << url;
}

TEST(CdxjIndex, LinesAreWarciosJson)
{
    CIndexEntry entry{"http://example.org/a\"b", "2024-05-01T12:34:56.123456Z", 404, " text/html ; charset=utf-8",
                      "sha1:ABCDEFGHIJKLMNOPQRSTUVWXYZ234567", 1234, 567, "x.warc.gz"};
    // The key is the SURT followed by the date's digits to the second. In the JSON, mime loses its
    // parameters and spaces, the numbers are strings, and digest loses its sha1: label.
    EXPECT_EQ(CdxjLine(entry),
              "org,example)/a%22b 20240501123456 {\"url\":\"http://example.org/a\\\"b\",\"mime\":\"text/html\","
              "\"status\":\"404\",\"digest\":\"ABCDEFGHIJKLMNOPQRSTUVWXYZ234567\",\"length\":\"567\","
              "\"offset\":\"1234\",\"filename\":\"x.warc.gz\"}");
    entry.strContentType.clear();  // no Content-Type: no mime at all
    EXPECT_EQ(CdxjLine(entry).find("mime"), std::string::npos);
}

// More lines than fit in one sorted run: the runs are merged into one sorted file,
// which replaces the index that was there.
TEST(CdxjIndex, WritesEveryLineSortedThroughRunsOfBoundedSize)
{
    CTempFolder folder("trawlex-cdxj-");
    const std::string path = (folder.Path() / "x.cdxj").string();
    WriteFile(path, "an older index\n");
    // 2048 as the run bound is small against 500 lines, so the lines must pass through several
    // runs that are then merged.
    CCdxjIndex index(folder.Path().string(), 2048);
    // A fixed seed gives the same addresses on every run; nOffset = i keeps lines distinct even
    // when two addresses repeat.
    std::mt19937 random(7);
    std::vector<std::string> expected;
    for (int i = 0; i < 500; ++i) {
        CIndexEntry entry;
        entry.strUrl = "http://example.org/" + std::to_string(random() % 100000);
        entry.strDate = "2024-05-01T12:34:56Z";
        entry.nOffset = i;
        expected.push_back(CdxjLine(entry) + "\n");
        ASSERT_EQ(index.Add(entry), 0);
    }
    ASSERT_EQ(index.WriteSorted(path), 0);
    // The expected file is every line sorted as a whole string, with its line end.
    std::sort(expected.begin(), expected.end());
    std::string text;
    for (const std::string& line : expected)
        text += line;
    EXPECT_EQ(ReadFile(path), text);
    EXPECT_FALSE(std::filesystem::exists(path + ".partial"));

    // An index with no entries still replaces the file, leaving it empty.
    CCdxjIndex empty(folder.Path().string());
    ASSERT_EQ(empty.WriteSorted(path), 0);
    EXPECT_EQ(ReadFile(path), "");
}
