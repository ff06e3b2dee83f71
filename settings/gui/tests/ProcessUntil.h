#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

// Lets the window's thread run until the condition holds. A condition that never comes
// true fails the test after the deadline instead of hanging it; false then.
template <typename Condition>
[[nodiscard]] bool ProcessUntil(Condition done, int nDeadlineMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > nDeadlineMs) {
            ADD_FAILURE() << "the condition did not come true within " << nDeadlineMs << " ms";
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}
