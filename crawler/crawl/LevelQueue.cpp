/*
 * Holds two levels' task lists with three positions: the head to process, and start and prepare
 * cursors that run through the current level and then into the next.
 */
#include "LevelQueue.h"

#include <algorithm>

void CLevelQueue::Add(uint32_t nTask, int nLevel)
{
    (nLevel == m_nLevel ? m_level : m_next).push_back(nTask);
}

bool CLevelQueue::NextLevel()
{
    if (m_next.empty())
        return false;
    m_level = std::move(m_next);
    m_next.clear();
    m_nHead = 0;
    for (CCursor* cursor : {&m_start, &m_prepare})
        *cursor = {cursor->nNext, 0};
    ++m_nLevel;
    return true;
}

uint32_t CLevelQueue::At(const CCursor& cursor) const
{
    if (cursor.nCurrent < m_level.size())
        return m_level[cursor.nCurrent];
    return cursor.nNext < m_next.size() ? m_next[cursor.nNext] : kNone;
}

void CLevelQueue::Advance(CCursor& cursor) const
{
    if (cursor.nCurrent < m_level.size())
        ++cursor.nCurrent;
    else
        ++cursor.nNext;
}

void CLevelQueue::Started()
{
    Advance(m_start);
    m_prepare = {std::max(m_prepare.nCurrent, m_start.nCurrent), std::max(m_prepare.nNext, m_start.nNext)};
}

uint64_t CLevelQueue::StartOrder() const
{
    const bool bCurrent = m_start.nCurrent < m_level.size();
    const auto nLevel = static_cast<uint64_t>(m_nLevel + (bCurrent ? 0 : 1));
    // The level fills the upper 32 bits and the index the lower, so each current-level task orders
    // before any next-level task.
    return nLevel << 32 | (bCurrent ? m_start.nCurrent : m_start.nNext);
}
