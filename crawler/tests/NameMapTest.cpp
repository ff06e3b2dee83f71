/*
 * Checks CNameMap, which maps addresses to local names, against TextMap, a reference holding every
 * entry as "address|local|" in one string. TextMap finds an address by searching for the address
 * followed by "|", so the first entry whose text ends with the address wins. The random test
 * builds both side by side and requires the same answer after every step.
 */
#include <gtest/gtest.h>

#include <random>

#include "NameMap.h"

namespace {

// The map as plain text, searched as the crawl's rules describe it.
struct TextMap {
    std::string text;
    std::optional<std::string> Lookup(const std::string& address) const
    {
        size_t p = text.find(address + "|");
        if (p == std::string::npos)
            return std::nullopt;
        size_t start = p + address.size() + 1;
        // The local name runs from just past the bar up to the next bar.
        size_t bar = text.find('|', start);
        if (bar == std::string::npos)
            return std::nullopt;
        return text.substr(start, bar - start);
    }
    // Entries are appended, so earlier ones are searched first.
    void Add(const std::string& address, const std::string& local) { text += address + "|" + local + "|"; }
};

TEST(NameMap, KeepsTheFirstNameGiven)
{
    CNameMap map;
    map.Add("http://h/d/s.cgi?q=1", "_cgi1.htm");
    map.Add("http://h/d/t.cgi?q=2", "../_cgi2.htm");
    EXPECT_EQ(map.Lookup("http://h/d/s.cgi?q=1"), "_cgi1.htm");
    EXPECT_EQ(map.Lookup("http://h/d/t.cgi?q=2"), "../_cgi2.htm");
    EXPECT_EQ(map.Lookup("http://h/d/u.cgi?q=3"), std::nullopt);
    map.Clear();
    EXPECT_EQ(map.Lookup("http://h/d/s.cgi?q=1"), std::nullopt);
}

TEST(NameMap, AnAddressFindsAnEntryThatEndsWithIt)
{
    CNameMap map;
    map.Add("http://h/go.cgi?to=http://o/x", "_cgi1.htm");
    map.Add("http://o/x", "_cgi2.htm");
    EXPECT_EQ(map.Lookup("http://o/x"), "_cgi1.htm");
    EXPECT_EQ(map.Lookup("//o/x"), "_cgi1.htm");
}

TEST(NameMap, AnswersAsTheTextWouldForRandomEntries)
{
    // The pieces include "|" and "//", so random addresses can match across entry boundaries.
    const char* parts[] = {"http:", "//", "h", "/", "o", "?", "q=", "1", "|", "go", "a//b"};
    std::mt19937 random(7);
    auto address = [&] {
        std::string a;
        for (int n = 1 + static_cast<int>(random() % 6); n > 0; --n)
            a += parts[random() % std::size(parts)];
        return a;
    };
    for (int round = 0; round < 200; ++round) {
        CNameMap map;
        TextMap text;
        for (int i = 0; i < 30; ++i) {
            std::string a = address(), l = address();
            // Only about half the addresses are added, yet each one is looked up, so misses are
            // compared too.
            if (random() % 2) {
                map.Add(a, l);
                text.Add(a, l);
            }
            ASSERT_EQ(map.Lookup(a), text.Lookup(a)) << "map " << text.text << " address " << a;
        }
    }
}

}  // namespace
