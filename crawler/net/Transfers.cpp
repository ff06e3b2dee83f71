#include "Transfers.h"

#include <algorithm>
#include <utility>
#include <variant>

namespace {
using Clock = std::chrono::steady_clock;
// The longest the transfers' thread runs the loop before it looks for new work.
constexpr auto kLookEvery = std::chrono::seconds(1);
}  // namespace

struct CTransfers::Told {
    struct Retried {};
    Channel* pChannel;
    std::variant<CHttpAnswer, std::string, Retried, CTransferEnd> what;
};

// One transfer's sink as the loop sees it, on the transfers' thread: it tells the owner
// everything. The owner's sink may refuse what one try brings; the loop hears of it at
// its next piece of that try, and never of a refusal of an earlier try.
class CTransfers::Channel : public CTransferSink {
public:
    Channel(CTransfers& owner, CTransferSink& sink) : m_owner(owner), m_sink(sink) {}

    bool OnAnswer(const CHttpAnswer& answer) override
    {
        m_owner.Tell({this, answer});
        return Wanted();
    }
    bool OnBody(std::string_view data) override
    {
        if (!Wanted())
            return false;
        m_owner.TellBody(*this, data);
        return Wanted();
    }
    void OnRetry() override
    {
        ++m_nTry;
        m_owner.Tell({this, Told::Retried{}});
    }
    void OnEnd(const CTransferEnd& end) override { m_owner.Tell({this, end}); }

    // The owner's side.
    CTransferSink& Sink() { return m_sink; }
    bool Refused() const { return m_bRefused; }
    void Refuse()
    {
        m_bRefused = true;
        m_nRefusedTry.store(m_nOwnersTry, std::memory_order_release);
    }
    void NextTry()
    {
        ++m_nOwnersTry;
        m_bRefused = false;
    }

private:
    bool Wanted() const { return m_nRefusedTry.load(std::memory_order_acquire) != m_nTry; }

    CTransfers& m_owner;
    CTransferSink& m_sink;
    int m_nTry = 0;  // the transfers' thread's
    std::atomic<int> m_nRefusedTry{-1};
    int m_nOwnersTry = 0;  // the try the owner hands over
    bool m_bRefused = false;
};

CTransfers::CTransfers(const Policy& policy)
    : m_loop(policy), m_nConnections(static_cast<size_t>(std::max(1, policy.nConnections)))
{
    m_thread = std::thread(&CTransfers::Serve, this);
}

CTransfers::~CTransfers()
{
    StopAll();
    {
        std::lock_guard lock(m_mutex);
        m_bQuit = true;
    }
    m_askedCond.notify_one();
    m_roomCond.notify_all();
    m_loop.Wake();
    m_thread.join();
}

void CTransfers::Add(const CAddress& address, CTransferSink& sink, const Request& request)
{
    auto channel = std::make_unique<Channel>(*this, sink);
    Channel* pChannel = channel.get();
    m_channels.emplace(pChannel, std::move(channel));
    Ask({.pChannel = pChannel, .address = address, .request = request});
}

void CTransfers::SetServerDelay(std::string_view authority, int nDelayMs)
{
    Asked delay;
    delay.strServer = authority;
    delay.nDelayMs = nDelayMs;
    Ask(std::move(delay));
}

void CTransfers::Observe(CTransferObserver* observer)
{
    std::lock_guard lock(m_mutex);
    m_loop.Observe(observer);
}

void CTransfers::Ask(Asked asked)
{
    bool bFirst = false;
    {
        std::lock_guard lock(m_mutex);
        bFirst = m_asked.empty();
        m_asked.push_back(std::move(asked));
    }
    // One wake-up for a run of requests: the thread takes them all at once. While every
    // connection is busy, the end of a transfer is wake-up enough.
    if (bFirst) {
        m_askedCond.notify_one();
        if (m_nRunning.load(std::memory_order_relaxed) < m_nConnections)
            m_loop.Wake();
    }
}

void CTransfers::Serve()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_askedCond.wait(lock, [&] { return m_bQuit || m_bStopAsked || !m_asked.empty() || m_loop.Count() > 0; });
        if (m_bQuit)
            return;
        if (m_bStopAsked) {
            lock.unlock();
            m_loop.StopAll();
            lock.lock();
            m_bStopAsked = false;
            m_bStopDone = true;
            m_toldCond.notify_all();
            continue;
        }
        std::vector<Asked> asked;
        asked.swap(m_asked);
        lock.unlock();
        for (Asked& one : asked) {
            if (one.pChannel)
                m_loop.Add(*one.address, *one.pChannel, one.request);
            else
                m_loop.SetServerDelay(one.strServer, one.nDelayMs);
        }
        const bool bGoesOn = m_loop.Run(Clock::now() + kLookEvery);
        m_nRunning.store(m_loop.Running(), std::memory_order_relaxed);
        lock.lock();
        if (!bGoesOn && m_strLoopBroken.empty()) {
            m_strLoopBroken = m_loop.Broken();
            m_toldCond.notify_one();
        }
    }
}

void CTransfers::Tell(Told told)
{
    std::lock_guard lock(m_mutex);
    // The owner is woken for an end, and for an answer whose body, if refused, is cut
    // the sooner the better; the rest waits for it, or for a mailbox half full.
    const auto* answer = std::get_if<CHttpAnswer>(&told.what);
    if (std::holds_alternative<CTransferEnd>(told.what) ||
        (answer && answer->nAnnounced > CTransferLoop::kMaxDroppedBytes)) {
        m_bPressing = true;
        m_toldCond.notify_one();
    }
    m_told.push_back(std::move(told));
}

void CTransfers::TellBody(Channel& channel, std::string_view data)
{
    std::unique_lock lock(m_mutex);
    m_roomCond.wait(lock, [&] { return m_nToldBytes < kMaxWaitingBytes || m_bStopAsked || m_bQuit; });
    m_nToldBytes += data.size();
    if (m_nToldBytes >= kMaxWaitingBytes / 2)
        m_toldCond.notify_one();
    // The pieces of one body that follow each other wait as one.
    if (!m_told.empty() && m_told.back().pChannel == &channel)
        if (auto* bytes = std::get_if<std::string>(&m_told.back().what)) {
            bytes->append(data);
            return;
        }
    m_told.push_back({&channel, std::string(data)});
}

bool CTransfers::Run(Clock::time_point deadline)
{
    while (!m_channels.empty()) {
        std::deque<Told> told;
        bool bNews = false, bWoken = false;
        {
            std::unique_lock lock(m_mutex);
            bNews = m_toldCond.wait_until(lock, deadline, [&] {
                return m_bPressing || m_bWoken || m_nToldBytes >= kMaxWaitingBytes / 2 || !m_strLoopBroken.empty();
            });
            told.swap(m_told);
            m_nToldBytes = 0;
            m_bPressing = false;
            bWoken = std::exchange(m_bWoken, false);
            m_strBroken = m_strLoopBroken;
        }
        m_roomCond.notify_all();
        if (Deliver(told) || bWoken || !bNews || !m_strBroken.empty())
            break;
    }
    return m_strBroken.empty();
}

bool CTransfers::Deliver(std::deque<Told>& told)
{
    bool bEnded = false;
    for (Told& one : told) {
        Channel& channel = *one.pChannel;
        if (const auto* end = std::get_if<CTransferEnd>(&one.what)) {
            auto node = m_channels.extract(&channel);
            // A sink may add transfers when it hears its end.
            channel.Sink().OnEnd(*end);
            bEnded = true;
        } else if (std::holds_alternative<Told::Retried>(one.what)) {
            channel.NextTry();
            channel.Sink().OnRetry();
        } else if (channel.Refused()) {
            continue;
        } else if (const auto* answer = std::get_if<CHttpAnswer>(&one.what)) {
            if (!channel.Sink().OnAnswer(*answer))
                channel.Refuse();
        } else if (!channel.Sink().OnBody(std::get<std::string>(one.what))) {
            channel.Refuse();
        }
    }
    return bEnded;
}

void CTransfers::Wake()
{
    {
        std::lock_guard lock(m_mutex);
        m_bWoken = true;
    }
    m_toldCond.notify_one();
}

void CTransfers::StopAll()
{
    if (m_channels.empty())
        return;
    {
        std::unique_lock lock(m_mutex);
        std::erase_if(m_asked, [](const Asked& asked) { return asked.pChannel != nullptr; });
        m_bStopAsked = true;
        m_bStopDone = false;
    }
    m_askedCond.notify_one();
    m_roomCond.notify_all();
    m_loop.Wake();
    {
        std::unique_lock lock(m_mutex);
        m_toldCond.wait(lock, [&] { return m_bStopDone; });
        m_told.clear();
        m_nToldBytes = 0;
        m_bPressing = false;
    }
    m_roomCond.notify_all();
    auto channels = std::move(m_channels);
    m_channels.clear();
    for (auto& [pChannel, channel] : channels)
        channel->Sink().OnEnd({CTransferEnd::Stopped, "stopped"});
}
