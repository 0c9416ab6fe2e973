#pragma once
// The helper's two sources of time: the wall clock for the dates the
// application is shown (fuseUntil), and a monotonic clock for every elapsed
// time (watchdog, fuse hold), which setting the system clock does not move.
// The system's clocks in the daemon, hand-moved ones in tests.

#include <chrono>
#include <functional>

#include "Quellis/support/Date.h"

namespace vek {

using Monotonic = std::chrono::steady_clock::time_point;

struct Clock {
    std::function<Date()> wall;
    std::function<Monotonic()> monotonic;

    static Clock system() {
        return {[] { return std::chrono::system_clock::now(); }, [] { return std::chrono::steady_clock::now(); }};
    }
};

}  // namespace vek
