#include "TerminalView.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Runs `feed` against a view printing into memory and returns what it printed.
template <typename Feed>
std::string Printed(bool bRows, Feed feed)
{
    char* buf = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buf, &size);
    {
        CTerminalView view({"a", "b"}, out, bRows, nullptr, 0);
        feed(view);
    }
    std::fclose(out);
    std::string text(buf, size);
    std::free(buf);
    return text;
}

void Fetch(CTerminalView& v, int row, const std::string& server, const std::string& name)
{
    v.SetCell(row, 0, server);
    v.SetCell(row, 1, name);
    v.SetCell(row, 2, "Connection");
    v.SetCell(row, 2, "....");
    v.SetCell(row, 3, "10");
    v.SetCell(row, 2, "ok");
}

void TwoSites(CTerminalView& v)
{
    Fetch(v, 1, "s1", "index.htm");
    v.SetCell(1, 4, "ok");
    v.SetCell(1, 5, "/d/s1/index.htm");
    v.SetCounter(Counter::Files, 1);
    v.SetCounter(Counter::Volume, 10);
    Fetch(v, 2, "s1", "missing.htm");
    v.SetCell(2, 2, "URL not found");
    v.SetCounter(Counter::Unresolved, 1);
    // The second site starts again at row 1.
    Fetch(v, 1, "s2", "index.htm");
    v.SetCell(1, 4, "<-- Ok");
    v.SetCell(2, 1, "Terminated");
    v.EndOfCapture();
}

const char kEnd[] = "Terminated\nFiles\t1\nUnresolved links\t1\nVolume\t10\n";

TEST(TerminalView, PrintsEachFinishedRowThenTheEnd)
{
    EXPECT_EQ(Printed(true, TwoSites), "s1\tindex.htm\tok\t10\tok\t/d/s1/index.htm\n"
                                       "s1\tmissing.htm\tURL not found\t10\t\t\n"
                                       "s2\tindex.htm\tok\t10\t<-- Ok\t\n" +
                                           std::string(kEnd));
}

TEST(TerminalView, QuietPrintsOnlyTheEnd)
{
    EXPECT_EQ(Printed(false, TwoSites), kEnd);
}

TEST(TerminalView, RejectedAddressesOnTheSameRowAreTwoRows)
{
    auto feed = [](CTerminalView& v) {
        for (const char* name : {"a Mauvais URL", "b Mauvais URL"}) {
            v.SetCell(1, 1, name);
            v.SetCell(1, 2, "Erreur URL");
        }
        v.SetCell(2, 1, "Terminated");
        v.EndOfCapture();
    };
    EXPECT_EQ(Printed(true, feed), "\ta Mauvais URL\tErreur URL\t\t\t\n"
                                   "\tb Mauvais URL\tErreur URL\t\t\t\n"
                                   "Terminated\nFiles\t0\nUnresolved links\t0\nVolume\t0\n");
}

}  // namespace
