// vesk-capture: an immediate capture run in a terminal or a script, with the
// settings of the application folder (the current directory).

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Browser.h"
#include "CaptureContents.h"
#include "CaptureLimits.h"
#include "CaptureStore.h"
#include "CaptureSummary.h"
#include "CrawlState.h"
#include "DirTools.h"
#include "FetchSettings.h"
#include "MemoryReuse.h"
#include "ParamRecord.h"
#include "ParamStore.h"
#include "TerminalView.h"
#include "monthread.h"

namespace {

// The exit statuses match the list at the end of kUsage. Besides a bad option, status 2 also
// covers an unreadable "_param.txt", a destination shorter than kMinPathLength, --update with no
// capture, and a current directory that cannot be read.
constexpr int kExitBadUse = 2;
constexpr int kExitCaptureExists = 3;
constexpr int kExitNothingFrom = 4;  // a start address gave no file at all
constexpr int kExitCannotSave = 5;   // the disk took no more files, or a report or the archive is not whole
constexpr int kExitBadState = 6;     // the capture state cannot be read or written
constexpr int kExitNoBrowser = 7;    // the pages' scripts are to run, and the browser cannot

// What the address box and the destination box would load from: 50000 bytes each.
constexpr size_t kWorkingFileReadLimit = 50000;
// The length is measured on the trimmed destination. For example, "/tmp" (4 characters) passes,
// while "/a" stops the run with kExitBadUse before anything is made.
constexpr size_t kMinPathLength = 4;

// Goes to stdout with status 0 for --help. After a usage error it goes to stderr, following the
// error message.
constexpr const char* kUsage =
    "usage: vesk-capture [options] [URL ...]\n"
    "  --dest DIR        destination folder (default: the first line of \"_path.txt\" in the application folder)\n"
    "  --continue        finish the capture the destination holds, stopped at any point: nothing saved is\n"
    "                    fetched again; also: capture into a folder that holds other files (left alone)\n"
    "  --update          capture again into the destination's capture, asking only for what changed\n"
    "  --replace         remove the files the destination's capture wrote (nothing else), then capture\n"
    "  --levels N  --files N  --minutes N  --max-size BYTES  --email\n"
    "                    override MaxLevels, MaxFiles, MaxMinutes, MaxFileSize, and set CollectEmail to 1,\n"
    "                    after \"_param.txt\" is read (levels, files and minutes: 0 to 99999;\n"
    "                    bytes: 0 to 999999999999)\n"
    "  --connections N   transfers at once, 1 to 16 (default: \"_fetch.txt\", else 6)\n"
    "  --delay MS        pause between two requests to one server, 0 to 60000 ms\n"
    "  --no-robots       ignore the servers' robots.txt (obeyed by default)\n"
    "  --outside-links original|error-page\n"
    "                    where links to what the copy does not hold lead: their original address, or the\n"
    "                    site's \"_Erreur.htm\", which names the address and why (default: \"_fetch.txt\",\n"
    "                    else error-page)\n"
    "  --warc NAME       also write a web archive: NAME.warc.gz and its index NAME.cdxj, in the destination\n"
    "                    unless NAME names a folder; an archive already there is continued\n"
    "  --render          run the pages' scripts in a headless browser (needs the package chromium)\n"
    "  -q, --quiet       no per-row output\n"
    "  -h, --help        this text\n"
    "The application folder is the current directory. With no URL, the lines of \"_url.txt\" are captured.\n"
    "Exit status: 0 done, 2 bad use or a value of \"_param.txt\" that cannot be read, 3 a capture or\n"
    "other files are already there, 4 a start address gave nothing, 5 the disk took no more files or\n"
    "the report could not be written whole, 6 the capture state cannot be read or written,\n"
    "7 the pages' scripts are to run and Chromium cannot,\n"
    "128 + N stopped by signal N (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP).\n";

// Filled by ParseArguments. An absent dest means the first line of "_path.txt". Empty urls means
// the lines of "_url.txt". The overrides are handed to the worker after "_param.txt" is read, so
// they win over it.
struct Options {
    std::optional<std::string> dest;
    bool bReplace = false;
    bool bContinue = false;
    bool bUpdate = false;
    bool bQuiet = false;
    bool bHelp = false;
    monthread::Overrides overrides;
    std::vector<std::string> urls;
};

// Thrown by ParseArguments and its helpers. main catches it, prints the message and the usage
// text, and returns kExitBadUse.
struct UsageError {
    std::string message;
};

// from_chars must consume the whole value. An empty value or a number too large fails through ec,
// "12x" fails the end check, and "-3" parses but fails n < 0. The -1 start is never returned,
// since each failure throws.
long long ParseCount(std::string_view option, std::string_view value, long long nMax)
{
    long long n = -1;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec != std::errc() || end != value.data() + value.size() || n < 0 || n > nMax)
        throw UsageError{std::string(option) + " needs a whole number from 0 to " + std::to_string(nMax) +
                         ", not \"" + std::string(value) + "\""};
    return n;
}

// Options may repeat, and the last one wins: two --dest keep the second. The mode flags are only
// checked against each other once every argument has been read.
Options ParseArguments(int argc, char** argv)
{
    Options opts;
    bool bOptionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // An empty argument counts as an address. A lone "-" is not one, and falls through to
        // "unknown option".
        if (bOptionsEnd || arg.empty() || arg[0] != '-') {
            opts.urls.emplace_back(arg);
            continue;
        }
        // "--name value" or "--name=value"
        std::string_view name = arg;
        std::optional<std::string_view> inlineValue;
        // Only long options are split at '='. "-q=1" keeps its whole text as the name and so is
        // rejected as unknown, while "--dest=x" gives name "--dest" and value "x".
        if (size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        // Without an inline value, the next argument is taken whatever it starts with: "--dest -x"
        // sets dest to "-x". Advancing i makes the loop skip it.
        auto value = [&]() -> std::string_view {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= argc)
                throw UsageError{std::string(name) + " needs a value"};
            return argv[++i];
        };
        auto noValue = [&] {
            if (inlineValue)
                throw UsageError{std::string(name) + " takes no value"};
        };
        // After "--", every argument is an address, even one that begins with '-'.
        if (name == "--") {
            noValue();
            bOptionsEnd = true;
        } else if (name == "--dest") {
            opts.dest = std::string(value());
        } else if (name == "--replace") {
            noValue();
            opts.bReplace = true;
        } else if (name == "--continue") {
            noValue();
            opts.bContinue = true;
        } else if (name == "--update") {
            noValue();
            opts.bUpdate = true;
        } else if (name == "--levels") {
            opts.overrides.nMaxLevels = static_cast<int>(ParseCount(name, value(), CCaptureLimits::kMaxCount));
        } else if (name == "--files") {
            opts.overrides.nMaxFiles = static_cast<int>(ParseCount(name, value(), CCaptureLimits::kMaxCount));
        } else if (name == "--minutes") {
            opts.overrides.nMaxMinutes = static_cast<int>(ParseCount(name, value(), CCaptureLimits::kMaxCount));
        } else if (name == "--max-size") {
            opts.overrides.lMaxFileSize = ParseCount(name, value(), CCaptureLimits::kMaxFileSize);
        } else if (name == "--connections") {
            // ParseCount lets 0 through, so this second check refuses zero transfers.
            const long long n = ParseCount(name, value(), CFetchSettings::kMaxConnections);
            if (n < 1)
                throw UsageError{"--connections needs a whole number from 1 to 16"};
            opts.overrides.nConnections = static_cast<int>(n);
        } else if (name == "--delay") {
            opts.overrides.nDelayMs = static_cast<int>(ParseCount(name, value(), CFetchSettings::kMaxDelayMs));
        } else if (name == "--warc") {
            opts.overrides.strWarc = std::string(value());
            // The value must name a file: "" and "dir/" are refused. "dir/name" is accepted.
            if (opts.overrides.strWarc->empty() || opts.overrides.strWarc->ends_with('/'))
                throw UsageError{"--warc needs a file name"};
        } else if (name == "--no-robots") {
            noValue();
            opts.overrides.bObeyRobots = false;
        } else if (name == "--render") {
            noValue();
            opts.overrides.bRender = true;
        } else if (name == "--outside-links") {
            const std::string_view where = value();
            // Only these two exact words are accepted; any other spelling or case is a usage
            // error.
            if (where != "original" && where != "error-page")
                throw UsageError{"--outside-links needs original or error-page, not \"" + std::string(where) + "\""};
            opts.overrides.outsideLinks = where == "original" ? OutsideLinks::Original : OutsideLinks::ErrorPage;
        } else if (name == "--email") {
            noValue();
            opts.overrides.bCollectEmail = true;
        } else if (name == "-q" || name == "--quiet") {
            noValue();
            opts.bQuiet = true;
        } else if (name == "-h" || name == "--help") {
            noValue();
            opts.bHelp = true;
        } else {
            throw UsageError{"unknown option " + std::string(arg)};
        }
    }
    // Each flag counts as 0 or 1, so "--replace --update" sums to 2 and is refused. --quiet and
    // the other options combine freely with any one mode.
    if (int{opts.bReplace} + int{opts.bContinue} + int{opts.bUpdate} > 1)
        throw UsageError{"--replace, --continue and --update exclude each other"};
    return opts;
}

// Lines as the address box shows them: separated by line feeds, carriage returns dropped.
std::vector<std::string> SplitLines(std::string_view text)
{
    // Empty text gives no lines. A final line feed gives a last empty line: "a\r\nb\n" becomes
    // "a", "b", "".
    std::vector<std::string> lines;
    if (text.empty())
        return lines;
    size_t begin = 0;
    while (true) {
        size_t end = text.find('\n', begin);
        std::string line(text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
        // Every carriage return is dropped, not only one at the end of the line.
        std::erase(line, '\r');
        lines.push_back(std::move(line));
        if (end == std::string_view::npos)
            break;
        begin = end + 1;
    }
    return lines;
}

// Reads at most kWorkingFileReadLimit bytes. ReadText's result is not looked at: what text holds
// afterwards is returned, starting from empty.
std::string ReadWorkingFile(std::string_view name, std::string_view appFolder)
{
    std::string text;
    CParamStore().ReadText(name, appFolder, text, kWorkingFileReadLimit);
    return text;
}

// Signals that stop a capture: the first asks the worker to stop (the transfers in
// flight end at once and the report pages are completed), a second ends the program at
// once. They are taken by a thread of their own, as stopping is no work for a handler.
class CSignalWatch {
public:
    // The mask is set before the watch thread starts, and that thread inherits it. Threads started
    // later from this one inherit it too, so these signals stay pending until sigwait in Watch
    // takes them.
    explicit CSignalWatch(monthread& worker) : m_worker(worker)
    {
        sigemptyset(&m_set);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGUSR1})
            sigaddset(&m_set, sig);
        pthread_sigmask(SIG_BLOCK, &m_set, nullptr);
        m_thread = std::thread([this] { Watch(); });
    }
    ~CSignalWatch()
    {
        // SIGUSR1 is one of the awaited signals, so sigwait returns it and the loop ends; join
        // then waits for that. Capture reads Signal() in its return expression, before this
        // destructor runs.
        pthread_kill(m_thread.native_handle(), SIGUSR1);
        m_thread.join();
    }
    // The signal that stopped the capture, or 0.
    int Signal() const { return m_nSignal; }

private:
    void Watch()
    {
        // The loop also ends if sigwait fails, or if SIGUSR1 arrives from outside.
        for (int sig = 0; sigwait(&m_set, &sig) == 0 && sig != SIGUSR1;) {
            // A second stopping signal leaves at once through _exit: no destructors run and
            // buffered stdio is not flushed. Ctrl-C twice gives 130.
            if (m_nSignal != 0)
                _exit(128 + sig);
            // Recorded before the stop is asked, so Signal() names the first signal even if the
            // worker ends right away.
            m_nSignal = sig;
            m_worker.RequestStop();
        }
    }

    monthread& m_worker;
    sigset_t m_set;
    // Atomic because the watch thread writes it while the main thread reads it.
    std::atomic<int> m_nSignal{0};
    std::thread m_thread;
};

// Says how the capture ended and what kept it from being whole; gives the exit status.
int Outcome(const CCaptureOutcome& outcome, const std::string& strPath, int nSignal, CaptureMode mode)
{
    // A state error is reported alone and ends the outcome here, before any counts or summary; a
    // render error does the same.
    if (!outcome.strStateError.empty()) {
        std::fprintf(stderr, "vesk-capture: %s\n", outcome.strStateError.c_str());
        return kExitBadState;
    }
    if (!outcome.strRenderError.empty()) {
        std::fprintf(stderr, "vesk-capture: %s\n", outcome.strRenderError.c_str());
        return kExitNoBrowser;
    }
    // After the counters: how many addresses the copy does not hold, and why.
    for (const auto& [reason, nCount] : outcome.leftOut)
        std::printf("Not in the copy\t%s\t%lld\n", reason.c_str(), static_cast<long long>(nCount));
    // Flushed so that the per-reason lines on stdout come out before the stderr messages when both
    // share a terminal.
    std::fflush(stdout);
    if (mode == CaptureMode::Update)
        std::fprintf(stderr, "vesk-capture: %s\n", ChangesText(outcome.changes).c_str());
    std::fprintf(stderr, "vesk-capture: %s\n", CaptureSummary(outcome).c_str());
    for (const std::string& note : outcome.unwrittenReports)
        std::fprintf(stderr, "vesk-capture: the report could not be written whole: %s/%s\n", strPath.c_str(),
                     note.c_str());
    if (!outcome.strArchiveError.empty())
        std::fprintf(stderr, "vesk-capture: the web archive could not be written whole: %s\n",
                     outcome.strArchiveError.c_str());
    for (const std::string& start : outcome.emptyStarts)
        std::fprintf(stderr, "vesk-capture: nothing could be captured from %s\n", start.c_str());
    // A signal decides the status even when reports, the archive or start addresses also failed;
    // their messages are still printed above. SIGTERM gives 143.
    if (nSignal != 0)
        return 128 + nSignal;
    // Failing to save outranks empty start addresses: both together give 5, not 4.
    if (!outcome.strFatal.empty() || !outcome.unwrittenReports.empty() || !outcome.strArchiveError.empty())
        return kExitCannotSave;
    return outcome.emptyStarts.empty() ? 0 : kExitNothingFrom;
}

// All refusals come before the destination is made or emptied. The one exception is removing an
// old capture's files under --replace.
int Capture(const Options& opts, const std::string& appFolder)
{
    CParamStore store;
    CDirTools dirs;

    // The limits are read before anything is emptied or made: a value that cannot be
    // read keeps the capture from starting.
    CCaptureLimits limits;
    const auto& o = opts.overrides;
    // A "_param.txt" that cannot be read stops the run. A missing one only brings a warning, and
    // the default limits stand apart from the overrides.
    if (store.Exists("_param.txt", appFolder)) {
        const CSettingsResult<CCaptureLimits> read = store.ReadLimits(appFolder);
        if (!read) {
            std::fprintf(stderr, "vesk-capture: %s; the capture is not started\n", read.Error().Message().c_str());
            return kExitBadUse;
        }
        limits = *read;
    } else if (!(o.nMaxLevels && o.nMaxFiles && o.nMaxMinutes)) {
        std::fprintf(stderr,
                     "vesk-capture: no \"_param.txt\" in %s: the limits not given as options are 0, and nothing is "
                     "fetched while the levels, files or minutes limit is 0\n",
                     appFolder.c_str());
    }

    // Addresses given on the command line replace "_url.txt" entirely; they are not added to it.
    std::vector<std::string> lines = opts.urls.empty() ? SplitLines(ReadWorkingFile("_url.txt", appFolder)) : opts.urls;
    std::string typed = opts.dest ? *opts.dest : std::string();
    // --dest wins. Otherwise the first line of "_path.txt" is used. With neither, typed stays
    // empty and fails the length check below.
    if (!opts.dest) {
        std::vector<std::string> paths = SplitLines(ReadWorkingFile("_path.txt", appFolder));
        if (!paths.empty())
            typed = paths.front();
    }

    // Nothing is made or emptied for a capture that cannot run the pages' scripts it is to run.
    if (opts.overrides.bRender.value_or(ReadFetchSettings(appFolder).bRender)) {
        const std::string refusal = CheckBrowser(BrowserProgram());
        if (!refusal.empty()) {
            std::fprintf(stderr, "vesk-capture: %s\n", refusal.c_str());
            return kExitNoBrowser;
        }
    }

    // One form of the destination for every check, write and removal.
    const std::string strPath = Trim(typed);
    if (strPath.size() < kMinPathLength) {
        std::fprintf(stderr, "vesk-capture: Length of path name is too short: \"%s\"\n", typed.c_str());
        return kExitBadUse;
    }
    // Nothing that is not the capture's own is ever removed or written over.
    CaptureMode mode = opts.bContinue ? CaptureMode::Continue : opts.bUpdate ? CaptureMode::Update : CaptureMode::New;
    std::optional<CCaptureContents> capture;
    try {
        // Only a new capture may remove the files of one there, or meet other things.
        capture = FindCapture(strPath, mode == CaptureMode::New ? CaptureDetail::Files : CaptureDetail::Presence);
    } catch (const CStoreError& error) {
        std::fprintf(stderr, "vesk-capture: %s\n", error.what());
        return kExitBadState;
    }
    if (capture && mode == CaptureMode::New) {
        if (!opts.bReplace) {
            std::fprintf(stderr,
                         "vesk-capture: Capture already exists in \"%s\"; use --update to bring it up to date, "
                         "--continue to finish it, or --replace to remove its files and capture again\n",
                         strPath.c_str());
            return kExitCaptureExists;
        }
        // Files that could not be removed are named, but the capture still goes on. After the
        // reset, the next check treats the folder as holding no capture.
        for (const std::string& kept : RemoveCapture(strPath, *capture))
            std::fprintf(stderr, "vesk-capture: not removed: %s\n", kept.c_str());
        capture.reset();
    }
    // Other files block only a plain new capture. With --replace or --continue they stay where
    // they are and the capture is written beside them.
    if (!capture && mode == CaptureMode::New && !opts.bReplace && HoldsOtherThings(strPath, capture)) {
        std::fprintf(stderr,
                     "vesk-capture: \"%s\" holds other files; give --continue to capture into it anyway "
                     "(they are left alone)\n",
                     strPath.c_str());
        return kExitCaptureExists;
    }
    // --continue into a folder with no capture goes on as a fresh capture; --update cannot, as it
    // has nothing to compare against.
    if (mode == CaptureMode::Update && !capture) {
        std::fprintf(stderr, "vesk-capture: \"%s\" holds no capture to update\n", strPath.c_str());
        return kExitBadUse;
    }
    // What deciding read on this thread (a large capture's list of files, to replace it)
    // is megabytes the run, on a thread of its own, would never reuse.
    GiveBackFreedMemory();

    dirs.MakeDirs(strPath);

    const std::time_t timeStart = std::time(nullptr);
    // The figures: a status line on a terminal, plain lines now and then elsewhere.
    const bool bTerminal = isatty(STDERR_FILENO);
    // Rows and the end counters go to stdout. Figures go to stderr unless --quiet is given and
    // stderr is not a terminal. The figures style follows whether stderr is a terminal.
    CTerminalView view(std::move(lines), stdout, !opts.bQuiet, bTerminal || !opts.bQuiet ? stderr : nullptr,
                       bTerminal ? CTerminalView::FiguresStyle::StatusLine : CTerminalView::FiguresStyle::Lines,
                       timeStart);

    monthread worker;
    worker.Setup(view, appFolder, limits, strPath, timeStart);
    worker.SetOverrides(opts.overrides);
    worker.SetMode(mode);
    // The signal watch is made before ResumeThread, so a stop arriving as the worker begins is
    // still taken by Watch. Wait blocks until the worker has finished.
    CSignalWatch signals(worker);
    worker.ResumeThread();
    worker.Wait();
    return Outcome(worker.Outcome(), strPath, signals.Signal(), mode);
}

}  // namespace

int main(int argc, char** argv)
{
    KeepFreedMemoryForReuse();
    std::error_code ec;
    // The current directory is the application folder. The error_code form reports a failure
    // instead of throwing.
    const std::string appFolder = std::filesystem::current_path(ec).string();
    if (ec) {
        std::fprintf(stderr, "vesk-capture: cannot read the current directory: %s\n", ec.message().c_str());
        return kExitBadUse;
    }
    Options opts;
    try {
        // Help is looked at only after parsing succeeds, so "-h --bogus" still exits with status
        // 2.
        opts = ParseArguments(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "vesk-capture: %s\n%s", e.message.c_str(), kUsage);
        return kExitBadUse;
    }
    if (opts.bHelp) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    return Capture(opts, appFolder);
}
