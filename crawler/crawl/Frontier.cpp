/*
 * Keeps the tasks in the order added, each one's index being its number, and maps each address and
 * each alias to a task number. Final follows the same-as chain to the task that stands for the
 * others.
 */
#include "Frontier.h"

uint32_t CFrontier::Find(std::string_view address) const
{
    auto it = m_seen.find(address);
    return it == m_seen.end() ? kNone : it->second;
}

uint32_t CFrontier::Add(CCrawlTask task)
{
    const auto nTask = static_cast<uint32_t>(m_tasks.size());
    m_tasks.push_back(std::move(task));
    m_seen.emplace(m_tasks.back().strAddress, nTask);
    return nTask;
}

void CFrontier::AddAlias(std::string_view address, uint32_t nTask)
{
    // An address already known keeps its task.
    if (Find(address) != kNone)
        return;
    m_aliases.emplace_back(address);
    m_seen.emplace(m_aliases.back(), nTask);
}

const CCrawlTask& CFrontier::Final(uint32_t nTask) const
{
    // SetSameAs never closes a loop, so the chain ends.
    while (m_tasks[nTask].nSameAs != kNone)
        nTask = m_tasks[nTask].nSameAs;
    return m_tasks[nTask];
}

bool CFrontier::SetSameAs(uint32_t nTask, uint32_t nOther)
{
    // Refused when nOther's chain ends at nTask itself. For example, with 2 same as 5,
    // SetSameAs(5, 2) returns false.
    if (&Final(nOther) == &m_tasks[nTask])
        return false;
    m_tasks[nTask].nSameAs = nOther;
    return true;
}
