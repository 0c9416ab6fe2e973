#pragma once
// A clock the test moves by hand. Time passing moves both its clocks; setting
// the date, as someone setting the system clock would, moves only the wall
// clock. Safe to read on any thread.

#include <atomic>
#include <chrono>

#include "Quellis/support/Clock.h"
#include "Quellis/support/IsoDate.h"

namespace testsupport {

class ManualClock final : public Clock {
public:
    explicit ManualClock(Date start = *IsoDate::parse("2026-03-01T12:00:05Z")) : now_(start) {}

    Date now() const override { return now_.load(); }
    Monotonic monotonic() const override { return monotonic_.load(); }

    // Time passes.
    void advance(Seconds seconds) {
        now_.store(now_.load() + std::chrono::duration_cast<Date::duration>(seconds));
        monotonic_.store(monotonic_.load() + std::chrono::duration_cast<Monotonic::duration>(seconds));
    }
    // The wall clock is set to date; elapsed time does not move.
    void set(Date date) { now_.store(date); }

private:
    std::atomic<Date> now_;
    std::atomic<Monotonic> monotonic_{Monotonic{} + std::chrono::hours(100)};
};

}  // namespace testsupport
