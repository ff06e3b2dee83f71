// Pages per second of rendering, and the browser's peak memory: every address given
// (one a line on standard input) is rendered through a fetcher over the crawl's
// transfers, as the crawl would render the pages it fetched.
//
//   render_rate [--tabs N] [--idle MS] [--bound MS] < urls
//
// Memory: the sum over the browser's processes (its process group) of their proportional
// set size (shared pages counted once in all), sampled every second (reading it stalls the
// browser a little); and of their resident
// sizes (shared pages counted in each).

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "ProcessGroup.h"
#include "RenderError.h"
#include "Renderer.h"
#include "TransferFetcher.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// One sample of the browser group's memory. The peak keeps a whole sample, so its sizes and
// process count come from the same moment.
struct CMemory {
    long long nPssKb = 0;
    long long nRssKb = 0;
    int nProcesses = 0;
};

// One field of /proc/PID/smaps_rollup, in kB.
long long Field(const std::string& rollup, const std::string& name)
{
    // The match needs a line end before the name and a colon after it, so "Pss" does not match
    // "SwapPss:" or "Pss_Anon:".
    const size_t at = rollup.find("\n" + name + ":");
    // Skips the line end, the name and the colon; atoll then skips blanks and stops at " kB".
    // Example: "\nRss:   1234 kB" gives 1234, and a missing field gives 0.
    return at == std::string::npos ? 0 : std::atoll(rollup.c_str() + at + name.size() + 2);
}

CMemory GroupMemory(pid_t group)
{
    CMemory memory;
    // A process that ended after being listed leaves its file unopened: it adds 0 kB but still
    // counts as a process.
    for (const pid_t pid : LiveInGroup(group)) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
        std::string rollup = "\n";  // so that every field, the first too, follows a line end
        rollup.append(std::istreambuf_iterator<char>(in), {});
        memory.nPssKb += Field(rollup, "Pss");
        memory.nRssKb += Field(rollup, "Rss");
        ++memory.nProcesses;
    }
    return memory;
}

int Number(const char* text)
{
    int n = 0;
    // The whole argument must be a non-negative number in int range; "12x" stops at 'x' and ends
    // the program with status 2.
    const auto [end, ec] = std::from_chars(text, text + std::strlen(text), n);
    if (ec != std::errc() || *end != '\0' || n < 0) {
        std::fprintf(stderr, "render_rate: not a number: %s\n", text);
        std::exit(2);
    }
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    CRenderer::Options options;
    // Options are read as name and value pairs; any other name prints the usage and returns 2.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--tabs")
            options.nTabs = Number(argv[i + 1]);
        else if (name == "--idle")
            options.idle = std::chrono::milliseconds(Number(argv[i + 1]));
        else if (name == "--bound")
            options.bound = std::chrono::milliseconds(Number(argv[i + 1]));
        else {
            std::fprintf(stderr, "usage: render_rate [--tabs N] [--idle MS] [--bound MS] < urls\n");
            return 2;
        }
    }
    std::vector<std::string> urls;
    // Empty lines are skipped; every other line is one address.
    for (std::string line; std::getline(std::cin, line);)
        if (!line.empty())
            urls.push_back(line);

    CTransfers transfers({options.nTabs, 0, {}});
    CTransferFetcher fetcher(transfers);
    try {
        // start and started bracket the browser's start, so its time is printed on its own and
        // left out of the rate.
        const auto start = Clock::now();
        CRenderer renderer(options, [&] { transfers.Wake(); });
        const auto started = Clock::now();

        std::atomic<bool> bDone{false};
        CMemory peak;
        // The browser's process id is taken once, at start. peak is written only by this thread
        // and is read after the join.
        std::thread sampler([&, group = renderer.Browser().Process().Pid()] {
            while (!bDone) {
                const CMemory now = GroupMemory(group);
                if (now.nPssKb > peak.nPssKb)
                    peak = now;
                // bDone is checked once a second, so stopping may wait up to a second; this wait
                // comes after end is taken.
                std::this_thread::sleep_for(1s);
            }
        });

        int nSettled = 0, nCut = 0, nFailed = 0, nFetchedData = 0;
        for (const std::string& url : urls)
            renderer.Render(*CAddress::Parse(url), fetcher, [&](CRenderResult result) {
                nSettled += result.end == CRenderResult::End::Settled;
                nCut += result.end == CRenderResult::End::Cut;
                nFetchedData += result.bFetchedData;
                // nFailed++ < 3 prints the first three failures; nCut has already been counted, so
                // <= 3 prints the first three cuts.
                if (result.end == CRenderResult::End::Failed && nFailed++ < 3)
                    std::fprintf(stderr, "failed: %s: %s\n", result.strUrl.c_str(), result.strError.c_str());
                if (result.end == CRenderResult::End::Cut && nCut <= 3)
                    std::fprintf(stderr, "cut: %s (%zu addresses asked)\n", result.strUrl.c_str(),
                                 result.requested.size() + result.data.size());
            });
        // Runs until the renderer has no pages left. Each round waits at most a second, since next
        // is the earlier of Pump's deadline and now + 1 s. With no transfers the renderer waits
        // alone; otherwise the transfers run until next, and a false return ends the program with
        // status 1.
        while (renderer.Count() > 0) {
            const auto next = std::min(renderer.Pump(), Clock::now() + 1s);
            if (transfers.Count() == 0) {
                renderer.Wait(next);
            } else if (!transfers.Run(next)) {
                std::fprintf(stderr, "render_rate: %s\n", transfers.Broken().c_str());
                return 1;
            }
        }
        const auto end = Clock::now();
        bDone = true;
        sampler.join();

        // Measured from started, so the browser's start is excluded.
        const double seconds = std::chrono::duration<double>(end - started).count();
        std::printf("tabs %d, idle %lld ms, bound %lld ms\n", options.nTabs,
                    static_cast<long long>(options.idle.count()), static_cast<long long>(options.bound.count()));
        std::printf("browser start     %.2f s\n", std::chrono::duration<double>(started - start).count());
        std::printf("pages             %zu (settled %d, cut %d, failed %d; fetched data %d)\n", urls.size(),
                    nSettled, nCut, nFailed, nFetchedData);
        std::printf("addresses fetched %zu (asked %zu)\n", fetcher.Fetched().size(), fetcher.Asked().size());
        std::printf("time              %.2f s\n", seconds);
        // Every address given counts here, failed and cut ones too.
        std::printf("pages per second  %.2f\n", static_cast<double>(urls.size()) / seconds);
        // Kilobytes divided by 1024 give megabytes.
        std::printf("browser peak      %.0f MB proportional (%.0f MB resident), %d processes\n",
                    static_cast<double>(peak.nPssKb) / 1024, static_cast<double>(peak.nRssKb) / 1024,
                    peak.nProcesses);
    } catch (const CRenderError& e) {
        // A CRenderError thrown anywhere in the block ends the program with status 1.
        std::fprintf(stderr, "render_rate: %s\n", e.what());
        return 1;
    }
    return 0;
}
