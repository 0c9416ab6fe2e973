#pragma once
// The moments the timing tests of the shared module are written in: seconds
// after one fixed instant.

#include <chrono>

#include "Quellis/support/IsoDate.h"

namespace quellis_tests {

inline const Date t0 = *IsoDate::parse("2026-03-01T12:00:00Z");

inline Date at(double seconds) { return t0 + std::chrono::duration_cast<Date::duration>(Seconds(seconds)); }

}  // namespace quellis_tests
