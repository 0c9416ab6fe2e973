#pragma once
// Waiting for something another process or thread does: polls a condition
// until it holds or the timeout passes. Only for what the test cannot be told
// about; time itself is injected, never waited for.

#include <chrono>
#include <thread>

#include "tests/support/TimeLimits.h"

namespace testsupport {

// True once the condition holds, false when the timeout (stretched by the
// test time factor) passed first.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + stretched(timeout);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace testsupport
