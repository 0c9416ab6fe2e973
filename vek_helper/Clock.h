#pragma once
// The helper's source of the current time: the system clock in the daemon, a
// hand-moved clock in tests.

#include <chrono>
#include <functional>

#include "Quellis/support/Date.h"

namespace vek {

using Clock = std::function<Date()>;

inline Date systemNow() { return std::chrono::system_clock::now(); }

}  // namespace vek
