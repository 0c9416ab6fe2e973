#pragma once
// The source of time for every service: the wall clock for the dates that
// records carry and people are shown, and a monotonic clock for elapsed times,
// which setting the system clock does not move. Services take a Clock so that
// tests can drive both by hand.

#include <chrono>

#include "Quellis/support/Date.h"

using Monotonic = std::chrono::steady_clock::time_point;

class Clock {
public:
    virtual ~Clock() = default;
    virtual Date now() const = 0;
    virtual Monotonic monotonic() const = 0;

    // The system's clocks.
    static const Clock& system();
};
