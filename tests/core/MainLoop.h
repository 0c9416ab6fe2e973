#pragma once
// Running the main loop in a test until what it waits for has happened.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <chrono>
#include <functional>

#include "tests/support/TimeLimits.h"

namespace morvane {

// True when done() came true before the deadline (stretched by the test time
// factor). The loop sleeps until an event comes and looks again after each:
// what a signal, a reply or a timer changes ends the wait as it happens. What
// another thread changes without telling this one is looked at every 10 ms.
inline bool spinUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
    const QDeadlineTimer timer(testsupport::stretched(deadline));
    QTimer look;
    look.start(std::chrono::milliseconds(10));
    while (!done()) {
        if (timer.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace morvane
