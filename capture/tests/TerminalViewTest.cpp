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
        CTerminalView view({"a", "b"}, out, bRows, nullptr, CTerminalView::FiguresStyle::Lines, 0);
        feed(view);
    }
    std::fclose(out);
    std::string text(buf, size);
    std::free(buf);
    return text;
}

void Start(CTerminalView& v, int row, const std::string& server, const std::string& name)
{
    v.SetCell(row, 0, server);
    v.SetCell(row, 1, name);
    v.SetCell(row, 2, "Connection");
}

void Fetched(CTerminalView& v, int row)
{
    v.SetCell(row, 2, "....");
    v.SetCell(row, 3, "10");
    v.SetCell(row, 2, "ok");
}

// Two transfers under way at once, the second finishing first; then a second site that
// starts again at row 1, and a row a stop cut short.
void TwoSites(CTerminalView& v)
{
    Start(v, 1, "s1", "index.htm");
    Start(v, 2, "s1", "missing.htm");
    v.SetCell(2, 2, "URL not found");
    Fetched(v, 1);
    v.SetCell(1, 4, "ok");
    v.SetCell(1, 5, "/d/s1/index.htm");
    v.SetCounter(Counter::Files, 1);
    v.SetCounter(Counter::Volume, 10);
    v.EndRow(1);
    v.SetCounter(Counter::Unresolved, 1);
    v.EndRow(2);
    Start(v, 1, "s2", "index.htm");
    Fetched(v, 1);
    v.SetCell(1, 4, "<-- Ok");
    v.EndRow(1);
    Start(v, 2, "s2", "slow.gif");
    v.SetCell(3, 1, "Terminated");
    v.EndOfCapture();
}

const char kEnd[] = "Terminated\nFiles\t1\nUnresolved links\t1\nVolume\t10\n";

TEST(TerminalView, PrintsEachRowOnceRecordedThenTheEnd)
{
    EXPECT_EQ(Printed(true, TwoSites), "s1\tindex.htm\tok\t10\tok\t/d/s1/index.htm\n"
                                       "s1\tmissing.htm\tURL not found\t\t\t\n"
                                       "s2\tindex.htm\tok\t10\t<-- Ok\t\n"
                                       "s2\tslow.gif\tConnection\t\t\t\n" +
                                           std::string(kEnd));
}

// On a terminal the figures are one line redrawn in place, gone before a row prints.
TEST(TerminalView, TheFiguresStatusLineMakesWayForEachRow)
{
    char* buf = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buf, &size);
    {
        CTerminalView view({"a"}, out, true, out, CTerminalView::FiguresStyle::StatusLine, 0);
        view.ShowFigures({2, 1, 0, 10, 1});
        Start(view, 1, "s1", "index.htm");  // within a tenth of a second: not redrawn
        Fetched(view, 1);
        view.EndRow(1);
    }
    std::fclose(out);
    const std::string text(buf, size);
    std::free(buf);
    const size_t figures = text.rfind("1 of 2 files saved, 0 not saved, 10 bytes, 1 transfer under way\r");
    ASSERT_NE(figures, std::string::npos) << text;
    EXPECT_EQ(text.rfind("\r\033[K", figures), figures - 4);  // redrawn from the start of the line
    EXPECT_TRUE(text.ends_with("\r\033[Ks1\tindex.htm\tok\t10\t\t\n")) << text;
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
            v.EndRow(1);
        }
        v.SetCell(2, 1, "Terminated");
        v.EndOfCapture();
    };
    EXPECT_EQ(Printed(true, feed), "\ta Mauvais URL\tErreur URL\t\t\t\n"
                                   "\tb Mauvais URL\tErreur URL\t\t\t\n"
                                   "Terminated\nFiles\t0\nUnresolved links\t0\nVolume\t0\n");
}

}  // namespace
