#include "Transfers.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <variant>

namespace {
using Clock = std::chrono::steady_clock;

// Lane i's part of n connections shared by nLanes.
int Share(int n, int nLanes, int i)
{
    return n / nLanes + (i < n % nLanes ? 1 : 0);
}

// The longest a lane's thread runs its loop before it looks for new work.
constexpr auto kLookEvery = std::chrono::seconds(1);
}  // namespace

struct CTransfers::Told {
    struct Retried {};
    Channel* pChannel;
    std::variant<CHttpAnswer, std::string, Retried, CTransferEnd> what;
};

// One transfer's sink as the loop sees it, on its lane's thread: it tells the owner
// everything. The owner's sink may refuse what one try brings; the loop hears of it at
// its next piece of that try, and never of a refusal of an earlier try.
class CTransfers::Channel : public CTransferSink {
public:
    Channel(CTransfers& owner, CTransferSink& sink, Lane& lane, std::string strServer)
        : m_owner(owner), m_sink(sink), m_lane(lane), m_strServer(std::move(strServer))
    {
    }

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

    Lane& GetLane() { return m_lane; }

    // The owner's side.
    CTransferSink& Sink() { return m_sink; }
    const std::string& Server() const { return m_strServer; }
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
    Lane& m_lane;
    const std::string m_strServer;
    int m_nTry = 0;  // the lane's thread's
    std::atomic<int> m_nRefusedTry{-1};
    int m_nOwnersTry = 0;  // the try the owner hands over
    bool m_bRefused = false;
};

// One loop of transfers on a thread of its own, with its share of the connections.
struct CTransfers::Lane {
    Lane(const Policy& policy, CTransferObserver* observer)
        : loop(policy), nConnections(static_cast<size_t>(policy.nConnections))
    {
        loop.Observe(observer);
    }

    CTransferLoop loop;  // its thread's alone, but for Wake
    const size_t nConnections;
    std::condition_variable askedCond;  // its thread waits for work
    // Under the transfers' mutex:
    std::vector<Asked> asked;
    bool bStopAsked = false;
    bool bStopDone = false;
    // The owner's: transfers given to it whose sinks have not heard their end.
    size_t nGiven = 0;
    std::atomic<size_t> nRunning{0};
    std::thread thread;
};

CTransfers::CTransfers(const Policy& policy) : m_policy(policy) {}

CTransfers::~CTransfers()
{
    StopAll();
    {
        std::lock_guard lock(m_mutex);
        m_bQuit = true;
    }
    m_roomCond.notify_all();
    for (auto& lane : m_lanes) {
        lane->askedCond.notify_one();
        lane->loop.Wake();
    }
    for (auto& lane : m_lanes)
        lane->thread.join();
}

// Two lanes share the connections when there are enough of them, unless one thread must
// see every try (an observer) or every server waits between requests.
std::vector<std::unique_ptr<CTransfers::Lane>>& CTransfers::Lanes()
{
    if (!m_lanes.empty())
        return m_lanes;
    const int nConnections = std::max(1, m_policy.nConnections);
    const int nLanes = m_pObserver || m_policy.nDelayMs > 0 ? 1 : std::clamp(nConnections / 2, 1, kMaxLanes);
    Policy policy = m_policy;
    if (nLanes > 1) {
        m_pBudget = std::make_unique<CTransferBudget>(nConnections);
        policy.pBudget = m_pBudget.get();
    }
    // Each lane its share of each server's connections, which a server that stays in the
    // first lane gets back whole.
    for (int i = 0; i < nLanes; ++i) {
        policy.nServerConnections = Share(nConnections, nLanes, i);
        m_lanes.push_back(std::make_unique<Lane>(policy, m_pObserver));
    }
    for (auto& lane : m_lanes)
        lane->thread = std::thread(&CTransfers::Serve, this, std::ref(*lane));
    return m_lanes;
}

CTransfers::Lane& CTransfers::LaneFor(const std::string& strServer)
{
    std::vector<std::unique_ptr<Lane>>& lanes = Lanes();
    if (lanes.size() < 2)
        return *lanes.front();
    const auto spread = m_spread.find(strServer);
    if (spread == m_spread.end() || spread->second != Spread::Yes)
        return *lanes.front();
    return **std::min_element(lanes.begin(), lanes.end(),
                              [](const auto& a, const auto& b) { return a->nGiven < b->nGiven; });
}

void CTransfers::Add(const CAddress& address, CTransferSink& sink, const Request& request)
{
    std::string strServer(address.Authority());
    Lane& lane = LaneFor(strServer);
    auto channel = std::make_unique<Channel>(*this, sink, lane, std::move(strServer));
    Channel* pChannel = channel.get();
    m_channels.emplace(pChannel, std::move(channel));
    lane.nGiven += 1;
    Ask(lane, {.pChannel = pChannel, .address = address, .request = request});
}

void CTransfers::SetServerDelay(std::string_view authority, int nDelayMs)
{
    for (auto& lane : Lanes())
        Ask(*lane, {.strServer = std::string(authority), .nDelayMs = nDelayMs});
    if (nDelayMs > 0)
        Keep(std::string(authority), Spread::No);
}

// A server's first answer tells: over HTTP/1, its connections are shared between the
// lanes, each its own part of them; one that multiplexes stays on one connection, in
// the first lane, which gets all its connections back.
void CTransfers::Learn(const std::string& strServer, const CHttpAnswer& answer)
{
    if (m_lanes.size() < 2)
        return;  // nothing to choose: no lookup for every answer
    if (!m_spread.contains(strServer))
        Keep(strServer, answer.bMultiplexed ? Spread::No : Spread::Yes);
}

void CTransfers::Keep(const std::string& strServer, Spread spread)
{
    m_spread[strServer] = spread;
    if (spread == Spread::No && m_lanes.size() > 1)
        Ask(*m_lanes.front(), {.strServer = strServer, .nConnections = std::max(1, m_policy.nConnections)});
}

void CTransfers::Observe(CTransferObserver* observer)
{
    m_pObserver = observer;
}

size_t CTransfers::Running() const
{
    size_t nRunning = 0;
    for (const auto& lane : m_lanes)
        nRunning += lane->nRunning.load(std::memory_order_relaxed);
    return nRunning;
}

void CTransfers::Ask(Lane& lane, Asked asked)
{
    bool bFirst = false;
    {
        std::lock_guard lock(m_mutex);
        bFirst = lane.asked.empty();
        lane.asked.push_back(std::move(asked));
    }
    // One wake-up for a run of requests: the thread takes them all at once. While every
    // connection of the lane is busy, the end of a transfer is wake-up enough.
    if (bFirst) {
        lane.askedCond.notify_one();
        if (lane.nRunning.load(std::memory_order_relaxed) < lane.nConnections)
            lane.loop.Wake();
    }
}

void CTransfers::Serve(Lane& lane)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        lane.askedCond.wait(
            lock, [&] { return m_bQuit || lane.bStopAsked || !lane.asked.empty() || lane.loop.Count() > 0; });
        if (m_bQuit)
            return;
        if (lane.bStopAsked) {
            lock.unlock();
            lane.loop.StopAll();
            lock.lock();
            lane.bStopAsked = false;
            lane.bStopDone = true;
            m_toldCond.notify_all();
            continue;
        }
        std::vector<Asked> asked;
        asked.swap(lane.asked);
        lock.unlock();
        for (Asked& one : asked) {
            if (one.pChannel)
                lane.loop.Add(*one.address, *one.pChannel, one.request);
            if (one.nDelayMs)
                lane.loop.SetServerDelay(one.strServer, *one.nDelayMs);
            if (one.nConnections)
                lane.loop.SetServerConnections(one.strServer, *one.nConnections);
        }
        const bool bGoesOn = lane.loop.Run(Clock::now() + kLookEvery);
        lane.nRunning.store(lane.loop.Running(), std::memory_order_relaxed);
        lock.lock();
        if (!bGoesOn && m_strLoopBroken.empty()) {
            m_strLoopBroken = lane.loop.Broken();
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
    m_roomCond.wait(lock,
                    [&] { return m_nToldBytes < kMaxWaitingBytes || channel.GetLane().bStopAsked || m_bQuit; });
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
            channel.GetLane().nGiven -= 1;
            // A sink may add transfers when it hears its end.
            channel.Sink().OnEnd(*end);
            bEnded = true;
        } else if (std::holds_alternative<Told::Retried>(one.what)) {
            channel.NextTry();
            channel.Sink().OnRetry();
        } else if (channel.Refused()) {
            continue;
        } else if (const auto* answer = std::get_if<CHttpAnswer>(&one.what)) {
            Learn(channel.Server(), *answer);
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
        for (auto& lane : m_lanes) {
            std::erase_if(lane->asked, [](const Asked& asked) { return asked.pChannel != nullptr; });
            lane->bStopAsked = true;
            lane->bStopDone = false;
        }
    }
    m_roomCond.notify_all();
    for (auto& lane : m_lanes) {
        lane->askedCond.notify_one();
        lane->loop.Wake();
    }
    {
        std::unique_lock lock(m_mutex);
        m_toldCond.wait(lock, [&] {
            return std::all_of(m_lanes.begin(), m_lanes.end(), [](const auto& lane) { return lane->bStopDone; });
        });
        m_told.clear();
        m_nToldBytes = 0;
        m_bPressing = false;
    }
    m_roomCond.notify_all();
    for (auto& lane : m_lanes)
        lane->nGiven = 0;
    auto channels = std::move(m_channels);
    m_channels.clear();
    for (auto& [pChannel, channel] : channels)
        channel->Sink().OnEnd({CTransferEnd::Stopped, "stopped"});
}
