#include "LevelQueue.h"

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
    m_nStart = m_nStartNext;
    m_nStartNext = 0;
    ++m_nLevel;
    return true;
}

uint32_t CLevelQueue::NextToStart() const
{
    if (m_nStart < m_level.size())
        return m_level[m_nStart];
    return m_nStartNext < m_next.size() ? m_next[m_nStartNext] : kNone;
}

void CLevelQueue::Started()
{
    if (m_nStart < m_level.size())
        ++m_nStart;
    else
        ++m_nStartNext;
}

uint64_t CLevelQueue::StartOrder() const
{
    const bool bCurrent = m_nStart < m_level.size();
    const auto nLevel = static_cast<uint64_t>(m_nLevel + (bCurrent ? 0 : 1));
    return nLevel << 32 | (bCurrent ? m_nStart : m_nStartNext);
}
