/*
 * Keeps tasks in a deque beside two CTextIndex tables, one looking tasks up by address and one by
 * local path. Each table reads a task's key from the task itself through AddressOf or PathOf.
 */
#include "TaskTable.h"

#include "LocalNames.h"

uint32_t CTaskTable::Find(std::string_view address) const
{
    return m_addresses.Find(address, AddressOf());
}

std::string CTaskTable::DistinctPath(std::string_view localPath, const CAddress& address) const
{
    std::string path(localPath);
    // Tries the wanted path first, then VariantPath with nTry 0, 1, and so on, until no held path
    // matches.
    for (int nTry = 0; m_paths.Find(path, PathOf()) != kNone; ++nTry)
        path = VariantPath(localPath, address.PathAndQuery(), nTry);
    return path;
}

uint32_t CTaskTable::Add(CCrawlTask task)
{
    const auto nTask = static_cast<uint32_t>(m_tasks.size());
    task.strLocalPath = DistinctPath(task.strLocalPath, task.address);
    m_tasks.push_back(std::move(task));
    // Both indexes read the key from m_tasks[nTask], so they can be filled only after push_back.
    m_addresses.Insert(nTask, AddressOf());
    m_paths.Insert(nTask, PathOf());
    return nTask;
}

bool CTaskTable::MoveTo(uint32_t nTask, std::string_view localPath)
{
    CCrawlTask& task = m_tasks[nTask];
    if (localPath == task.strLocalPath)
        return false;
    // The path is released while strLocalPath is still the text it was indexed under, so Erase
    // finds it, and the task's own old path does not count as held.
    ReleasePath(nTask);
    std::string path = DistinctPath(localPath, task.address);
    const bool bMoved = path != task.strLocalPath;
    task.strLocalPath = std::move(path);
    m_paths.Insert(nTask, PathOf());
    return bMoved;
}

const CCrawlTask& CTaskTable::Final(uint32_t nTask) const
{
    // SetSameAs never closes a loop, so the chain ends.
    while (m_tasks[nTask].nSameAs != kNone)
        nTask = m_tasks[nTask].nSameAs;
    return m_tasks[nTask];
}

void CTaskTable::ReleasePath(uint32_t nTask)
{
    m_paths.Erase(nTask, PathOf());
}

bool CTaskTable::SetSameAs(uint32_t nTask, uint32_t nOther)
{
    // Refused when following nOther's chain leads back to this task.
    if (&Final(nOther) == &m_tasks[nTask])
        return false;
    ReleasePath(nTask);
    m_tasks[nTask].nSameAs = nOther;
    return true;
}
