// What the crawl does with one fetched page besides fetching it: scan it, resolve and
// name every link (planning a task for each new address), rewrite it. Pages that were
// once slow or greedy enough to stop a capture, and others of their kind, each of about
// 4 MB: every case must stay linear. bench/hostile-pages.sh runs each case alone for its
// peak memory.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include "Address.h"
#include "BenchText.h"
#include "CrawlSettings.h"
#include "LinkPlanner.h"
#include "LinkScanner.h"
#include "LocalNames.h"
#include "MemoryReuse.h"
#include "PageOutput.h"

namespace {

// 4 << 20 is 4,194,304 bytes, the size each large page is built to.
constexpr size_t kSize = 4 << 20;

// Appends one anchor per n until the page reaches size, so the page can end up to one anchor
// longer.
std::string Links(const std::function<std::string(size_t)>& link, size_t size)
{
    std::string page;
    for (size_t n = 0; page.size() < size; ++n)
        page += "<a href=\"" + link(n) + "\">x</a>\n";
    return page;
}

const std::vector<std::pair<const char*, std::function<std::string()>>>& Pages()
{
    // Built once, on the first call; each generator runs only when its case starts.
    static const std::vector<std::pair<const char*, std::function<std::string()>>> pages = {
        {"one link of /..", [] { return "<a href=\"" + Repeat("/..", kSize) + "/x.htm\">x</a>"; }},
        {"query and bar links",
         [] {
             // Odd n give query links and even n give links with bars; the page is a quarter of
             // kSize, about 1 MB.
             return Links([](size_t n) { return n % 2 ? "q.cgi?n=" + std::to_string(n) : "a|b|" + std::to_string(n) + ".htm"; },
                          kSize / 4);
         }},
        {"one query of slashes", [] { return "<a href=\"x.cgi?" + Repeat("/", kSize) + "\">x</a>"; }},
        {"one path of slashes", [] { return "<img src=\"" + Repeat("/", kSize) + "x.gif\">"; }},
        {"unclosed quote", [] { return "<a href=\"" + Repeat("no end ", kSize); }},
        {"all <", [] { return Repeat("<", kSize); }},
        {"a 4 MB value", [] { return "<a href=\"" + Repeat("a", kSize) + "\">x</a>"; }},
        {"deep relative links", [] { return Links([](size_t n) { return Repeat("../", 600) + std::to_string(n) + ".htm"; }, kSize); }},
        {"one address again and again", [] { return Links([](size_t) { return std::string("same/page.htm#x"); }, kSize); }},
        {"character references", [] { return Links([](size_t n) { return Repeat("&#47;&amp;", 40) + std::to_string(n); }, kSize); }},
    };
    return pages;
}

void ProcessPage(benchmark::State& benchState, size_t nCase)
{
    // The page is generated before the timed loop, so building it is not measured.
    const std::string page = Pages()[nCase].second();
    const CAddress address = *CAddress::Parse("http://h:81/d/sub/page.htm");
    CCrawlSettings settings;
    settings.nMaxLevels = 5;
    settings.types = CFileTypes({{"htm", "text/html", true}, {"gif", "image/gif", true}}, 100);
    // Summed over all iterations and divided by their count at the end, which gives new tasks per
    // page.
    size_t nTasks = 0;
    const CSite site = *CSite::OfStart("http://h:81/d/");
    CDestination destination("/nonexistent/dest");
    for (auto _ : benchState) {
        // A fresh task table and planner each round, so every round plans its addresses from an
        // empty table.
        CTaskTable tasks;
        CLinkPlanner planner(tasks, site, 1, settings, MaxLocalPath("/nonexistent/dest"),
                             [&nTasks](uint32_t, bool bNew, int) { nTasks += bNew ? 1 : 0; });
        const CFoundLinks links = ScanHtml(page);
        CLinkPlanner::CText text = planner.BeginText(links, address, "h:81/d/sub/page.htm", 0);
        CLinkPlanner::CEdited edited;
        CPageOutput out(&destination);
        // Each found link is edited through its index into links, in the order RewriteLinks asks
        // for it.
        RewriteLinks(page, links, [&](size_t i) { return planner.Edit(text, links[i], edited); }, out);
        // Keeps the rewritten text from being optimized away.
        benchmark::DoNotOptimize(out.TakeText());
    }
    // Page size times iterations, so throughput counts the bytes of the page processed.
    benchState.SetBytesProcessed(static_cast<int64_t>(benchState.iterations() * page.size()));
    benchState.counters["tasks"] = static_cast<double>(nTasks) / static_cast<double>(benchState.iterations());
}

// Runs during static initialization, before BENCHMARK_MAIN's main. It registers one benchmark per
// case and passes the case index to ProcessPage.
const bool kRegistered = [] {
    KeepFreedMemoryForReuse();  // as a capture does
    for (size_t n = 0; n < Pages().size(); ++n)
        benchmark::RegisterBenchmark(Pages()[n].first, ProcessPage, n)->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
