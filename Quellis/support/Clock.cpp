/*
 * Supplies the real clocks through one function-local static, built on first use and shared:
 * system_clock for dates and steady_clock for elapsed times.
 */
#include "Quellis/support/Clock.h"

namespace {

class SystemClock final : public Clock {
public:
    Date now() const override { return std::chrono::system_clock::now(); }
    Monotonic monotonic() const override { return std::chrono::steady_clock::now(); }
};

}  // namespace

const Clock& Clock::system() {
    static const SystemClock clock;
    return clock;
}
