#pragma once
#include <mutex>
#include <vector>

class CTransferLoop;

// The transfers at once of several loops taken together (the lanes of one capture's
// transfers): a loop that finds none left waits, and is woken when another gives one back.
class CTransferBudget {
public:
    explicit CTransferBudget(int nMax) : m_nMax(nMax) {}

    // One transfer more for the loop; false (the loop to be woken later) when none is left.
    bool Take(CTransferLoop& loop);
    // One transfer fewer: the loops that found none left are woken.
    void Give();

private:
    std::mutex m_mutex;
    const int m_nMax;
    int m_nTaken = 0;
    std::vector<CTransferLoop*> m_waiting;
};
