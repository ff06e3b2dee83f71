/*
 * Spawns the browser in a process group of its own, with a new temporary folder for its profile
 * and for a file holding its standard error. The browser reaches us through two pipes that it sees
 * as descriptors 3 and 4, while our ends are close-on-exec and non-blocking. Ended peeks at the
 * child's state without reaping it, so it can be asked again and again, and WaitForEnd polls it.
 * End kills the whole group, reaps the leader, closes our descriptors and removes the folder; the
 * destructor calls it too.
 */
#include "BrowserProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "RenderError.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kErrorTailBytes = 2000;

// A descriptor of ours above 4, so that placing the child's ends on 3 and 4 never
// overwrites one of them.
int Above4(int fd)
{
    // F_DUPFD_CLOEXEC takes the lowest free descriptor at or above 5 and marks it close-on-exec;
    // it returns -1 on failure, which MakePipe checks.
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 5);
    close(fd);
    return moved;
}

// Our end of a pipe: above 4, not inherited, non-blocking.
bool MakePipe(int ends[2])
{
    // O_CLOEXEC keeps both ends out of any other program started meanwhile; the child still gets
    // its ends, because dup2 clears the flag on the copy.
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    ends[0] = Above4(ends[0]);
    ends[1] = Above4(ends[1]);
    return ends[0] >= 0 && ends[1] >= 0;
}

std::vector<std::string> Arguments(const std::string& strProgram, const std::string& strProfile)
{
    std::vector<std::string> args = {strProgram,
                                     "--headless",
                                     "--disable-gpu",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--user-data-dir=" + strProfile,
                                     "--remote-debugging-pipe",
                                     // Every tab renders at full speed, none is a background one.
                                     "--disable-background-timer-throttling",
                                     "--disable-renderer-backgrounding",
                                     "--disable-backgrounding-occluded-windows",
                                     // Every request is answered through the protocol; one
                                     // that escapes it (a WebSocket) meets a proxy that is
                                     // not there instead of the network, loopback included.
                                     "--proxy-server=127.0.0.1:9",
                                     "--proxy-bypass-list=<-loopback>",
                                     "about:blank"};
    // The sandbox needs user namespaces that root does not get in a container.
    if (geteuid() == 0)
        args.insert(args.begin() + 1, "--no-sandbox");
    return args;
}

}  // namespace

CBrowserProcess::CBrowserProcess(const std::string& strProgram)
{
    // Checked first, so that a missing or non-executable program gets a message of its own rather
    // than a spawn error.
    if (access(strProgram.c_str(), X_OK) != 0)
        throw BrowserUnusable(strProgram, std::string("cannot be run: ") + std::strerror(errno));

    std::error_code ec;
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the path of the folder it made.
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "trawlex-browser-XXXXXX").string();
    if (ec || mkdtemp(pattern.data()) == nullptr)
        throw CRenderError("cannot make a temporary folder for the browser: " + std::string(std::strerror(errno)));
    m_strFolder = pattern;

    int toBrowser[2] = {-1, -1};
    int fromBrowser[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    int error = 0;
    if (!MakePipe(toBrowser) || !MakePipe(fromBrowser)) {
        error = errno;
    } else {
        const std::string strErrors = m_strFolder + "/stderr.txt";
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        // The child's standard error goes to a file in the folder, which ErrorTail reads back;
        // mode 0600 limits it to the user.
        posix_spawn_file_actions_addopen(&actions, 2, strErrors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, toBrowser[0], 3);
        posix_spawn_file_actions_adddup2(&actions, fromBrowser[1], 4);
        // Every descriptor from 5 up is closed in the child, so neither our pipe ends nor anything
        // else we hold open reaches the browser.
        posix_spawn_file_actions_addclosefrom_np(&actions, 5);
        // The capture's threads block the stop signals and may ignore SIGPIPE: the browser
        // gets the defaults back.
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGCHLD, SIGALRM})
            sigaddset(&defaults, sig);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        // Group 0 makes the child the leader of a new group whose id is its pid, which End relies
        // on to kill the browser's helpers along with it.
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

        const std::vector<std::string> args = Arguments(strProgram, m_strFolder + "/profile");
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        error = posix_spawn(&m_pid, strProgram.c_str(), &actions, &attributes, argv.data(), environ);
        // With m_pid at -1, End below skips the kill and waitpid.
        if (error != 0)
            m_pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The child's ends are closed in our process, so a read from the browser sees end-of-file once
    // the browser closes its end.
    for (int fd : {toBrowser[0], fromBrowser[1]})
        if (fd >= 0)
            close(fd);
    m_nToBrowser = toBrowser[1];
    m_nFromBrowser = fromBrowser[0];
    // End closes our ends and removes the folder before the throw.
    if (m_pid < 0) {
        End();
        throw BrowserUnusable(strProgram, std::string("cannot be started: ") + std::strerror(error));
    }
    // Our ends become non-blocking, so reads and writes on them return at once instead of waiting.
    for (int fd : {m_nToBrowser, m_nFromBrowser})
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

CBrowserProcess::~CBrowserProcess()
{
    End();
}

std::string CBrowserProcess::Ended() const
{
    if (m_pid < 0)
        return "ended";
    siginfo_t info{};
    // WNOWAIT leaves the child unreaped, so the question can be asked again and End's group kill
    // and waitpid still find it; with WNOHANG, an si_pid of 0 means it is still running.
    if (waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0)
        return "";
    // Any other si_code, such as killed or dumped, is reported as a signal, and si_status then
    // holds the signal number.
    return info.si_code == CLD_EXITED ? "exit status " + std::to_string(info.si_status)
                                      : "killed by signal " + std::to_string(info.si_status);
}

void CBrowserProcess::WaitForEnd(std::chrono::milliseconds grace) const
{
    const auto deadline = Clock::now() + grace;
    // Polls every 10 ms and returns at once for a process that has ended or was never started.
    while (m_pid > 0 && Ended().empty() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void CBrowserProcess::End()
{
    if (m_pid > 0) {
        // The leader is not reaped yet, so the group's number is still its own: the
        // helpers it started go with it.
        kill(-m_pid, SIGKILL);
        int status = 0;
        // waitpid is retried only when a signal interrupts it; reaping the leader leaves no zombie
        // behind.
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }
    // Resetting to -1 lets End run a second time, from a caller and then from the destructor,
    // without closing anything twice.
    for (int* fd : {&m_nToBrowser, &m_nFromBrowser}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
    if (!m_strFolder.empty()) {
        std::error_code ec;
        // The error_code overload ignores a failed removal instead of throwing, since End also
        // runs in the destructor.
        std::filesystem::remove_all(m_strFolder, ec);
        m_strFolder.clear();
    }
}

std::string CBrowserProcess::ErrorTail() const
{
    std::ifstream in(m_strFolder + "/stderr.txt", std::ios::binary);
    // A missing file leaves the stream failed, tellg then gives -1, and the tail is empty.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size <= 0)
        return "";
    // Keeps at most the last kErrorTailBytes: a 5000-byte file is read from offset 3000.
    in.seekg(size > static_cast<std::streamoff>(kErrorTailBytes) ? size - static_cast<std::streamoff>(kErrorTailBytes)
                                                                    : 0);
    std::string tail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Trailing line ends are stripped, so the last line that Gone takes after the final newline is
    // not empty.
    while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r'))
        tail.pop_back();
    return tail;
}
