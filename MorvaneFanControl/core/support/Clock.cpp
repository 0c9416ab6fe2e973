/*
 * Supplies the wall clock as one process-wide SystemClock, built on first call and returned by
 * reference.
 */
#include "MorvaneFanControl/core/support/Clock.h"

namespace morvane {

namespace {

class SystemClock final : public Clock {
public:
    Date now() const override { return std::chrono::system_clock::now(); }
};

}  // namespace

const Clock& Clock::system() {
    static const SystemClock clock;
    return clock;
}

}  // namespace morvane
