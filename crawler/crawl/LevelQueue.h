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
    uint32_t NextToStart() const;
    void Started();
    // Where the next task to start stands in frontier order: lower runs first.
    uint64_t StartOrder() const;

private:
    std::vector<uint32_t> m_level;  // the current level's tasks
    std::vector<uint32_t> m_next;   // the next level's, as they are planned
    size_t m_nHead = 0;             // the current level's next task to process
    size_t m_nStart = 0;            // the current level's next task to start
    size_t m_nStartNext = 0;        // the next level's next task to start
    int m_nLevel = 0;
};
