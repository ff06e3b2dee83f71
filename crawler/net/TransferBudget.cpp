/*
 * Counts transfers taken across loops under one mutex. Take grants one below the maximum, else
 * records the loop once. Give returns one and wakes every recorded loop outside the lock.
 */
#include "TransferBudget.h"

#include <algorithm>

#include "TransferLoop.h"

bool CTransferBudget::Take(CTransferLoop& loop)
{
    std::lock_guard lock(m_mutex);
    if (m_nTaken < m_nMax) {
        m_nTaken += 1;
        return true;
    }
    if (std::find(m_waiting.begin(), m_waiting.end(), &loop) == m_waiting.end())
        m_waiting.push_back(&loop);
    return false;
}

void CTransferBudget::Give()
{
    std::vector<CTransferLoop*> waiting;
    {
        std::lock_guard lock(m_mutex);
        m_nTaken -= 1;
        // Swapping empties the list, so each loop must Take again.
        waiting.swap(m_waiting);
    }
    for (CTransferLoop* loop : waiting)
        loop->Wake();
}
