// ScanPage with its rewriting on generated pages of 100 KB, 1 MB and 4 MB holding
// about one link per 100 bytes. Reports MB/s and the time per MB of each size.
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "CrawlState.h"
#include "PageScanner.h"

namespace {

class CNullView : public CCrawlView {
public:
    void SetCell(int, int, const std::string&) override {}
    void ClearGrid() override {}
    void SetTopRow(int) override {}
    void SetProgress(float) override {}
    void SetCounter(Counter, int64_t) override {}
};

// Paragraphs of about 100 bytes, each with one link of a kind that varies: relative,
// picture, in-site absolute, another site, dynamic; a comment and a script now and then.
std::string MakePage(size_t size)
{
    std::string page = "<html><head><title>Bench</title></head><body background=\"bg.gif\">\n";
    auto add = [&page](std::initializer_list<std::string_view> parts) {
        for (std::string_view part : parts)
            page.append(part);
    };
    for (size_t n = 0; page.size() < size; ++n) {
        const std::string i = std::to_string(n);
        const std::string q = std::to_string(n % 500);
        switch (n % 8) {
        case 0: add({"<p>Plain words of the page, number ", i, ", <a href=\"docs/page", i, ".htm\">more</a></p>\n"}); break;
        case 1: add({"<p>A picture follows here and is counted ", i, " <img src=\"img/pic", i, ".gif\" width=20></p>\n"}); break;
        case 2: add({"<p>Absolute link into the site ", i, " <a href=\"http://h/d/abs/a", i, ".htm\">abs</a></p>\n"}); break;
        case 3: add({"<p>A link that leaves the site ", i, " <A HREF=\"http://other.example/x", i, ".htm\">out</A></p>\n"}); break;
        case 4: add({"<p>Dynamic address ", i, " <a href=\"search.cgi?q=", q, "\">search</a> here</p>\n"}); break;
        case 5: add({"<!-- a comment with <a href=\"c", i, ".htm\">a link</a> inside it --><br>\n"}); break;
        case 6: add({"<script>var s", i, " = '<a href=x.htm>';</script><td background=\"t", i, ".jpg\">\n"}); break;
        default: add({"<p>Frame or form ", i, " <form action=\"post", i, ".htm\" method=post></form></p>\n"}); break;
        }
    }
    page += "</body></html>\n";
    return page;
}

void BM_ScanPage(benchmark::State& bench)
{
    const std::string page = MakePage(static_cast<size_t>(bench.range(0)));
    CNullView view;
    CSiteValues site;
    site.g_strSiteHost = "h";
    site.g_strSiteFolderUrl = "http://h/d";
    site.g_strSiteFolder = "h/d";
    for (auto _ : bench) {
        bench.PauseTiming();
        CCrawlState state(view, "", "", "");
        static_cast<CSiteValues&>(state) = site;
        state.g_nLinkTableSize = 1000000;
        std::string text = page;
        std::vector<CLink> links;
        bench.ResumeTiming();
        ScanPage(state, "h/d", links, text);
        benchmark::DoNotOptimize(text.data());
        benchmark::DoNotOptimize(links.data());
    }
    const double megabytes = static_cast<double>(page.size()) / (1024.0 * 1024.0);
    bench.SetBytesProcessed(static_cast<int64_t>(bench.iterations()) * static_cast<int64_t>(page.size()));
    // Seconds per MB: shown with an SI prefix (m = ms).
    bench.counters["time_per_MB"] = benchmark::Counter(megabytes * static_cast<double>(bench.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    bench.counters["links"] = benchmark::Counter(static_cast<double>(page.size()) / 100.0);
}

BENCHMARK(BM_ScanPage)->Arg(100 << 10)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
