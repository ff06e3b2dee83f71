#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Address.h"
#include "TransferBudget.h"
#include "TransferLoop.h"
#include "TransferSink.h"

// The transfers of a capture (what they ask and how they wait: CTransferLoop), moved on
// by threads of their own, so that the next answers come in while the owner deals with
// the last ones. What the transfers tell waits in a mailbox, in the order told, until the
// owner's Run hands it to the sinks, on the owner's thread; at most kMaxWaitingBytes of
// bodies wait, then the transfers' threads wait for the owner. A sink that wants no more
// is heard by the transfers a little later: what came meanwhile is dropped.
//
// With many connections, libcurl's work and the network's for answers that take little
// to deal with (an update's unchanged files) is more than one thread does: the
// connections are then shared between two lanes, each a loop on a thread of its own.
// A server's transfers spread over both once it has answered over HTTP/1 with no delay
// asked between its requests; until then, and for a server that multiplexes (HTTP/2,
// one connection for all) or wants a delay, they stay in the first lane, so that its
// connections and delays are kept as one loop keeps them.
class CTransfers {
public:
    using Policy = CTransferLoop::Policy;
    using Request = CTransferRequest;
    static constexpr int64_t kMaxTappedDropBytes = CTransferLoop::kMaxTappedDropBytes;
    static constexpr size_t kMaxWaitingBytes = size_t{4} << 20;

    explicit CTransfers(const Policy& policy);
    ~CTransfers();
    CTransfers(const CTransfers&) = delete;
    CTransfers& operator=(const CTransfers&) = delete;

    // Queues a GET of an address. The sink must live until its OnEnd.
    void Add(const CAddress& address, CTransferSink& sink, const Request& request = {});
    // A longer delay for one server ("host" or "host:port"), e.g. its Crawl-delay; for
    // the transfers added after it.
    void SetServerDelay(std::string_view authority, int nDelayMs);
    // Shows every try to the observer, on one transfers' thread (CTransferLoop::Observe).
    // Before the first Add.
    void Observe(CTransferObserver* observer);

    // Hands what the transfers told to the sinks, waiting until a transfer has ended,
    // the deadline has come, or Wake() is called. Returns at once when nothing is queued
    // or running. False when the transfers cannot go on (Broken() says why): every
    // transfer, and every one added later, then ends as Failed with that reason.
    [[nodiscard]] bool Run(std::chrono::steady_clock::time_point deadline);
    const std::string& Broken() const { return m_strBroken; }
    // Makes a running Run return soon. Any thread.
    void Wake();
    // Ends every queued and running transfer at once: each sink not yet ended hears
    // Stopped, and nothing else after the call.
    void StopAll();
    // Transfers whose sinks have not heard their end.
    size_t Count() const { return m_channels.size(); }
    // Transfers running now (the others wait for a connection or their turn).
    size_t Running() const;

private:
    class Channel;
    struct Told;
    struct Lane;
    static constexpr int kMaxLanes = 2;
    // Whether a server's transfers may go to either lane; none kept until it answers.
    enum class Spread : uint8_t { Yes, No };
    // What the owner asked of a lane, in the order asked: a transfer (pChannel), or a
    // server's delay or share of the connections.
    struct Asked {
        Channel* pChannel = nullptr;
        std::optional<CAddress> address = {};
        Request request = {};
        std::string strServer = {};
        std::optional<int> nDelayMs = {};
        std::optional<int> nConnections = {};
    };

    // A lane's thread's.
    void Serve(Lane& lane);
    void Tell(Told told);
    // Waits while the mailbox is full.
    void TellBody(Channel& channel, std::string_view data);
    // The owner's.
    std::vector<std::unique_ptr<Lane>>& Lanes();
    Lane& LaneFor(const std::string& strServer);
    // What a server's first answer says of it: whether its transfers may go to either lane.
    void Learn(const std::string& strServer, const CHttpAnswer& answer);
    void Keep(const std::string& strServer, Spread spread);
    void Ask(Lane& lane, Asked asked);
    // Hands what was told to the sinks; true when a transfer ended.
    bool Deliver(std::deque<Told>& told);

    const Policy m_policy;
    CTransferObserver* m_pObserver = nullptr;

    std::mutex m_mutex;
    std::condition_variable m_toldCond;  // the owner waits for news
    std::condition_variable m_roomCond;  // the lanes wait for room in the mailbox
    // Under m_mutex:
    std::deque<Told> m_told;
    size_t m_nToldBytes = 0;
    bool m_bPressing = false;  // told what the owner should hear at once
    bool m_bWoken = false;
    bool m_bQuit = false;
    std::string m_strLoopBroken;

    // The owner's:
    std::unique_ptr<CTransferBudget> m_pBudget;  // with more than one lane
    std::vector<std::unique_ptr<Lane>> m_lanes;  // made at the first request
    std::unordered_map<std::string, Spread> m_spread;
    std::unordered_map<Channel*, std::unique_ptr<Channel>> m_channels;
    std::string m_strBroken;
};
