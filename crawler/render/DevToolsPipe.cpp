/*
 * Carries DevTools messages between callers and the browser through one background thread, which
 * the constructor starts. Callers queue text with Send under the mutex and then poke an eventfd.
 * The thread moves that queue into its own sending list, polls the eventfd and both descriptors,
 * writes what the pipe will take, and parses NUL-ended JSON from what it reads. Parsed messages go
 * to a shared list that Take empties and Wait watches through the condition variable, and the
 * wake-up runs after each batch. Close keeps only the first reason, after which Send drops
 * messages and the thread leaves its loop.
 */
#include "DevToolsPipe.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// Bytes asked of read() each time; ReadAvailable grows the buffer by this much before each read
// and shrinks it back to what arrived.
constexpr size_t kReadChunk = 1 << 16;

}  // namespace

CDevToolsPipe::CDevToolsPipe(int nToBrowser, int nFromBrowser)
    : m_nToBrowser(nToBrowser), m_nFromBrowser(nFromBrowser), m_nEvent(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    // The exception leaves before any thread exists, so no join is owed.
    if (m_nEvent < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
    // Started in the body, once every member is initialized, because Run reads them at once.
    m_thread = std::thread([this] { Run(); });
}

CDevToolsPipe::~CDevToolsPipe()
{
    // Stop joins the thread before the eventfd closes, since the thread polls and reads it.
    Stop();
    close(m_nEvent);
}

void CDevToolsPipe::Stop()
{
    // A second Stop, or the destructor after Stop, finds the thread already joined and returns.
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_bStop = true;
    }
    // The flag is set under the lock before the eventfd is written, so a thread woken from poll
    // takes the lock and sees m_bStop at the top of its loop.
    Notify();
    m_thread.join();
}

void CDevToolsPipe::SetWake(std::function<void()> wake)
{
    std::lock_guard lock(m_mutex);
    m_wake = std::move(wake);
}

void CDevToolsPipe::Send(const nlohmann::json& message)
{
    std::string text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // The NUL ends the message for the browser; the text is built outside the lock.
    text.push_back('\0');
    {
        std::lock_guard lock(m_mutex);
        // After the connection closed, messages are dropped without an error.
        if (!m_strClosed.empty())
            return;
        m_outgoing.push_back(std::move(text));
    }
    Notify();
}

std::vector<nlohmann::json> CDevToolsPipe::Take()
{
    std::lock_guard lock(m_mutex);
    // Swapping the list out keeps the lock only for the exchange; messages come back in arrival
    // order.
    return std::exchange(m_incoming, {});
}

void CDevToolsPipe::Wait(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    // The predicate covers spurious wakeups and returns at once when messages already wait or the
    // connection has already ended; a time-out leaves Take to return an empty list.
    m_arrived.wait_until(lock, deadline, [this] { return !m_incoming.empty() || !m_strClosed.empty(); });
}

std::string CDevToolsPipe::Closed() const
{
    std::lock_guard lock(m_mutex);
    return m_strClosed;
}

void CDevToolsPipe::Notify()
{
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(m_nEvent, &one, sizeof one);  // a full counter wakes the thread too
}

void CDevToolsPipe::Close(const std::string& reason)
{
    std::function<void()> wake;
    {
        std::lock_guard lock(m_mutex);
        // Only the first reason is kept; later calls return without calling the wake-up again.
        if (!m_strClosed.empty())
            return;
        m_strClosed = reason;
        m_outgoing.clear();
        wake = m_wake;
    }
    // m_sending belongs to the pipe thread and is cleared outside the lock; Close is called only
    // from Run, ReadAvailable and WriteAvailable, all on that thread.
    m_sending.clear();
    // Waiters and the wake-up are called after the lock is released, so a callback that calls back
    // into the pipe does not block on m_mutex.
    m_arrived.notify_all();
    if (wake)
        wake();
}

void CDevToolsPipe::Run()
{
    // A write to a browser that has gone fails with EPIPE on this thread instead of
    // ending the program.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    while (true) {
        {
            std::lock_guard lock(m_mutex);
            // Both Stop and Close end the thread here, at the top of an iteration.
            if (m_bStop || !m_strClosed.empty())
                return;
            if (m_sending.empty() && !m_outgoing.empty())
                m_lastWrite = Clock::now();  // the stall is counted from when there is something to send
            // Messages move to m_sending so that the writes that follow run without the lock.
            while (!m_outgoing.empty()) {
                m_sending.push_back(std::move(m_outgoing.front()));
                m_outgoing.pop_front();
            }
        }
        // The write end asks for POLLOUT only while something waits to be sent; with no events
        // poll still reports errors on it, and WriteAvailable then finds nothing to do.
        pollfd fds[3] = {{m_nEvent, POLLIN, 0}, {m_nFromBrowser, POLLIN, 0}, {m_nToBrowser, 0, 0}};
        int nTimeoutMs = -1;
        if (!m_sending.empty()) {
            fds[2].events = POLLOUT;
            // Time left until the stall limit. Example: 0.4 ms left truncates to 0 ms, plus one
            // gives 1 ms, so poll does not spin with a zero time-out before the limit; a limit
            // already passed gives 0.
            const auto left = m_lastWrite + kWriteStall - Clock::now();
            nTimeoutMs = static_cast<int>(std::max<int64_t>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1));
        }
        // On EINTR the revents fields stay at their initial zero and the loop starts over.
        if (poll(fds, 3, nTimeoutMs) < 0 && errno != EINTR) {
            Close(std::string("poll: ") + std::strerror(errno));
            return;
        }
        if (fds[0].revents & POLLIN) {
            uint64_t count = 0;
            // Reading resets the eventfd counter to zero, so the next poll blocks until a new
            // Notify.
            [[maybe_unused]] ssize_t n = read(m_nEvent, &count, sizeof count);
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR))
            ReadAvailable();
        if (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))
            WriteAvailable();
        // Checked after writing, so a write that made progress this round has already moved
        // m_lastWrite and prevents a stall.
        if (!m_sending.empty() && Clock::now() - m_lastWrite >= kWriteStall)
            Close("the browser took no message for " + std::to_string(kWriteStall.count()) + " s");
    }
}

void CDevToolsPipe::ReadAvailable()
{
    // Messages are gathered here and handed over under the lock in one go after the read loop.
    std::vector<nlohmann::json> messages;
    std::string strEnd;  // why the connection ends, after the messages that came before
    // Reads until EAGAIN, so one POLLIN drains everything that waits in the pipe.
    while (strEnd.empty()) {
        const size_t nOld = m_in.size();
        m_in.resize(nOld + kReadChunk);
        const ssize_t n = read(m_nFromBrowser, m_in.data() + nOld, kReadChunk);
        // After an error or end the buffer shrinks back to the bytes it held, so no unread space
        // stays in it.
        m_in.resize(nOld + static_cast<size_t>(std::max<ssize_t>(n, 0)));
        if (n == 0) {
            strEnd = "the browser closed the connection";
            break;
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN)
                strEnd = std::string("reading from the browser: ") + std::strerror(errno);
            break;
        }
        // Only the new bytes can end a message.
        size_t nBegin = 0;
        // Searching starts at nOld for the first terminator and at nBegin for the next; a bad
        // message stops the scan, and the messages before it are still delivered.
        for (size_t nEnd = m_in.find('\0', nOld); nEnd != std::string::npos; nEnd = m_in.find('\0', nBegin)) {
            // Parsing with exceptions off (the last argument) returns a discarded value instead of
            // throwing.
            nlohmann::json message = nlohmann::json::parse(m_in.begin() + static_cast<std::ptrdiff_t>(nBegin),
                                                           m_in.begin() + static_cast<std::ptrdiff_t>(nEnd), nullptr,
                                                           false);
            if (message.is_discarded() || !message.is_object()) {
                strEnd = "the browser sent a message that is no JSON object";
                break;
            }
            messages.push_back(std::move(message));
            nBegin = nEnd + 1;
        }
        // Drops the parsed messages; an unfinished message stays at the front for the next read.
        m_in.erase(0, nBegin);
        // Only the unfinished remainder counts, checked after each chunk; with kMaxMessageBytes at
        // 256 << 20 the reason names 256 MB.
        if (m_in.size() > kMaxMessageBytes)
            strEnd = "the browser sent a message larger than " + std::to_string(kMaxMessageBytes >> 20) + " MB";
    }
    if (!messages.empty()) {
        std::function<void()> wake;
        {
            std::lock_guard lock(m_mutex);
            for (nlohmann::json& message : messages)
                m_incoming.push_back(std::move(message));
            wake = m_wake;
        }
        m_arrived.notify_all();
        if (wake)
            wake();
    }
    // Close runs after the messages are queued, so a Wait woken by the end also finds them.
    if (!strEnd.empty())
        Close(strEnd);
}

void CDevToolsPipe::WriteAvailable()
{
    while (!m_sending.empty()) {
        const std::string& text = m_sending.front();
        // Writes from m_nWritten, resuming a message that a short write left half sent.
        const ssize_t n = write(m_nToBrowser, text.data() + m_nWritten, text.size() - m_nWritten);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // EAGAIN means the pipe is full: the next POLLOUT resumes the write.
            if (errno != EAGAIN)
                Close(std::string("writing to the browser: ") + std::strerror(errno));
            return;
        }
        // Any progress, even a partial write, restarts the stall clock.
        m_lastWrite = Clock::now();
        m_nWritten += static_cast<size_t>(n);
        if (m_nWritten == text.size()) {
            m_sending.pop_front();
            m_nWritten = 0;
        }
    }
}
