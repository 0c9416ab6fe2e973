/*
 * Provides the one process-wide clock reporting system wall-clock time, built on first use.
 */
#include "MorvaneFanControl/core/Clock.h"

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
