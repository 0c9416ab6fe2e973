/*
 * A Clock whose time moves only when the test calls set() or advance(); it is atomic so other
 * threads may read it meanwhile.
 */
#pragma once
// A clock the test sets by hand.

#include <atomic>

#include "MorvaneFanControl/core/support/Clock.h"
#include "Quellis/support/IsoDate.h"

namespace morvane {

class ManualClock final : public Clock {
public:
    explicit ManualClock(Date start = *IsoDate::parse("2026-03-01T12:00:05Z")) : now_(start) {}
    Date now() const override { return now_.load(); }
    void set(Date date) { now_.store(date); }
    void advance(Seconds seconds) { now_.store(now_.load() + std::chrono::duration_cast<Date::duration>(seconds)); }

private:
    std::atomic<Date> now_;
};

}  // namespace morvane
