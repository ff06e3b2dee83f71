#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The frontier of one site: its tasks level by level, each level in the order its tasks
// were planned. A page's files share its level and the pages it links to come one level
// deeper, so while a level is processed only it and the next one grow.
//
// Tasks are processed strictly in that order, one level after the other; they may be
// started ahead of their turn, the next level's too while the current one ends, so that
// one slow file does not hold every connection idle.
class CLevelQueue {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    int Level() const { return m_nLevel; }
    // Appends a task to its level: the current one or the next.
    void Add(uint32_t nTask, int nLevel);

    // The next task to process; kNone when the current level is processed.
    uint32_t Head() const { return m_nHead < m_level.size() ? m_level[m_nHead] : kNone; }
    void PopHead() { ++m_nHead; }
    // Once the current level is processed: the next one becomes current. False when it is
    // empty too: the frontier is done.
    bool NextLevel();

    // The next task to start, in frontier order (the current level's, then the next
    // one's); kNone when every task planned so far is started.
    uint32_t NextToStart() const { return At(m_start); }
    void Started();
    // Where the next task to start stands in frontier order: lower runs first.
    uint64_t StartOrder() const;

    // Tasks may be prepared before they start, in the same order, the next level's too
    // (what is added to the current level meanwhile comes next). A task that starts
    // before it is prepared is passed over.
    uint32_t NextToPrepare() const { return At(m_prepare); }
    void Prepared() { Advance(m_prepare); }
    // Tasks prepared and not yet started; tasks planned and not yet prepared.
    size_t PreparedAhead() const { return (m_prepare.nCurrent - m_start.nCurrent) + (m_prepare.nNext - m_start.nNext); }
    size_t ToPrepare() const { return (m_level.size() - m_prepare.nCurrent) + (m_next.size() - m_prepare.nNext); }

private:
    // A place in frontier order: the current level's next task, then the next level's.
    struct CCursor {
        size_t nCurrent = 0;
        size_t nNext = 0;
    };
    uint32_t At(const CCursor& cursor) const;
    void Advance(CCursor& cursor) const;

    std::vector<uint32_t> m_level;  // the current level's tasks
    std::vector<uint32_t> m_next;   // the next level's, as they are planned
    size_t m_nHead = 0;             // the current level's next task to process
    CCursor m_start;                // the next task to start
    CCursor m_prepare;              // the next task to prepare, never behind m_start
    int m_nLevel = 0;
};
