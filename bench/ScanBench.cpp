// Scanning a page or a style sheet for links and rewriting every one of them:
// generated HTML pages of 100 KB, 1 MB and 4 MB holding about one link per 100 bytes,
// a style sheet, a page of srcsets, and hostile texts that must stay linear. Reports
// MB/s and the time per MB of each case.
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "BenchText.h"
#include "LinkScanner.h"

namespace {

void Append(std::string& text, std::initializer_list<std::string_view> parts)
{
    for (std::string_view part : parts)
        text.append(part);
}

// Paragraphs of about 100 bytes with one link each, of the kinds pages hold: anchors
// (one with ">" in a title), pictures, style sheets, scripts with their bodies,
// comments, style attributes, srcsets, backgrounds, forms.
std::string MakePage(size_t size)
{
    std::string page = "<!DOCTYPE html><html><head><title>Bench</title>"
                       "<meta http-equiv=\"refresh\" content=\"300; url=index.htm\"></head><body>\n";
    for (size_t n = 0; page.size() < size; ++n) {
        const std::string i = std::to_string(n);
        switch (n % 10) {
        case 0: Append(page, {"<p>Plain words of the page, number ", i, ", <a href=\"docs/page", i, ".htm\">more</a></p>\n"}); break;
        case 1: Append(page, {"<p>A picture follows <img src=\"img/pic", i, ".gif\" width=20 alt=\"picture\"></p>\n"}); break;
        case 2: Append(page, {"<a class=\"headerlink\" href=\"#envvar:NAME_<num>", i, "\" title=\"Permalink\">&para;</a>\n"}); break;
        case 3: Append(page, {"<link rel=\"stylesheet\" href=\"css/s", i, ".css?v=3\" type=\"text/css\">\n"}); break;
        case 4: Append(page, {"<script src=\"js/s", i, ".js\">var s = '<a href=x.htm>';</script>\n"}); break;
        case 5: Append(page, {"<!-- a comment with <a href=\"c", i, ".htm\">a link</a> inside it --><br>\n"}); break;
        case 6: Append(page, {"<div class=\"hero\" style=\"background: url('img/bg", i, ".png') no-repeat\">Hero</div>\n"}); break;
        case 7: Append(page, {"<img srcset=\"img/s", i, ".png 1x, img/s", i, "@2x.png 2x\" alt=\"a picture\">\n"}); break;
        case 8: Append(page, {"<td background=\"t", i, ".jpg\">A cell of a table with some text &amp; more</td>\n"}); break;
        default: Append(page, {"<p>Form ", i, " <form action=\"post", i, ".cgi?a=1&amp;b=2\" method=post></form></p>\n"}); break;
        }
    }
    return page + "</body></html>\n";
}

// Rules of about 100 bytes with one url() or @import each, comments and strings between.
std::string MakeSheet(size_t size)
{
    std::string sheet = "@charset \"utf-8\";\n";
    for (size_t n = 0; sheet.size() < size; ++n) {
        const std::string i = std::to_string(n);
        switch (n % 4) {
        case 0: Append(sheet, {".c", i, " { background: url(img/bg", i, ".png) no-repeat; color: #333; }\n"}); break;
        case 1: Append(sheet, {"/* icons */ .i", i, "::before { content: \"\\f101\"; background-image: url(\"icons/i", i, ".svg\"); }\n"}); break;
        case 2: Append(sheet, {"@font-face { font-family: F", i, "; src: url('fonts/f", i, ".woff2') format('woff2'); }\n"}); break;
        default: Append(sheet, {"@import \"parts/p", i, ".css\" screen;  .p", i, " { margin: 0 auto; padding: 1em 2em; }\n"}); break;
        }
    }
    return sheet;
}

// Pictures with three srcset candidates each, sizes untouched.
std::string MakeSrcsetPage(size_t size)
{
    std::string page = "<html><body>\n";
    for (size_t n = 0; page.size() < size; ++n) {
        const std::string i = std::to_string(n);
        Append(page, {"<picture><source srcset=\"p/a", i, "-480.webp 480w, p/a", i, "-800.webp 800w, p/a", i,
                      "-1200.webp 1200w\" sizes=\"(max-width: 600px) 480px, 800px\"><img src=\"p/a", i,
                      ".jpg\" srcset=\"p/a", i, "@2x.jpg 2x, p/a", i, "@3x.jpg 3x\" alt=\"\"></picture>\n"});
    }
    return page + "</body></html>\n";
}

constexpr size_t k4MB = 4 << 20;

// The texts a crawl may be handed that must not make the scan quadratic.
std::string MakeHostile(int which)
{
    switch (which) {
    case 0: return Repeat("<", k4MB);
    case 1: return "<a href=x title=\"" + Repeat("<a href=y> ", k4MB);                 // one unclosed quote
    case 2: return "<a href=\"" + Repeat("v&amp;x/", k4MB) + "\">x</a>";              // one 4 MB value
    case 3: return "<!--" + Repeat("<a href=x.htm>", 30000 * 14) + "-->";          // 30,000 tags in a comment
    case 4: return Repeat("<!--<a href='", k4MB);                                    // comments never closed
    case 5: return "<style>" + Repeat("url(url(\"", k4MB);                          // broken url()s
    default: return "<p style=\"" + Repeat("background:url(&quot;a&quot;);", k4MB) + "\">";
    }
}

const char* const kHostileNames[] = {
    "4 MB of <", "one unclosed quote", "one 4 MB value", "30000 tags in a comment",
    "unclosed comments", "broken url()", "a 4 MB style attribute",
};

// The scan, trivial edits computed here and the rewrite, as a crawl runs them.
void ScanAndRewrite(benchmark::State& bench, const std::string& text, bool bCss)
{
    size_t links = 0;
    for (auto _ : bench) {
        const CFoundLinks found = bCss ? ScanCss(text) : ScanHtml(text);
        std::vector<std::optional<CLinkEdit>> edits;
        edits.reserve(found.size());
        for (const CFoundLink& link : found)
            edits.push_back(CLinkEdit{std::string(link.value), std::string(link.value)});
        std::vector<CPlacedName> placed;
        std::string out = RewriteLinks(text, found, edits, placed);
        benchmark::DoNotOptimize(out.data());
        links = found.size();
    }
    const double megabytes = static_cast<double>(text.size()) / (1024.0 * 1024.0);
    bench.SetBytesProcessed(static_cast<int64_t>(bench.iterations()) * static_cast<int64_t>(text.size()));
    // Seconds per MB: shown with an SI prefix (m = ms).
    bench.counters["time_per_MB"] = benchmark::Counter(megabytes * static_cast<double>(bench.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    bench.counters["links"] = benchmark::Counter(static_cast<double>(links));
    bench.counters["MB"] = benchmark::Counter(megabytes);
}

void BM_Html(benchmark::State& bench)
{
    ScanAndRewrite(bench, MakePage(static_cast<size_t>(bench.range(0))), false);
}

void BM_Css(benchmark::State& bench)
{
    ScanAndRewrite(bench, MakeSheet(static_cast<size_t>(bench.range(0))), true);
}

void BM_Srcset(benchmark::State& bench)
{
    ScanAndRewrite(bench, MakeSrcsetPage(static_cast<size_t>(bench.range(0))), false);
}

void BM_Hostile(benchmark::State& bench)
{
    const int which = static_cast<int>(bench.range(0));
    bench.SetLabel(kHostileNames[which]);
    ScanAndRewrite(bench, MakeHostile(which), false);
}

BENCHMARK(BM_Html)->Arg(100 << 10)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Css)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Srcset)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hostile)->DenseRange(0, static_cast<int>(std::size(kHostileNames)) - 1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
