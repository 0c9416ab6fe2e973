/*
 * Reads the test time factor once, from MORVANE_TEST_TIME_FACTOR or else the build's default, and
 * scales limits by it. stretched rounds up to whole milliseconds, and scriptTimeLimits turns two
 * script bounds into whole seconds as text.
 */
#include "tests/support/TimeLimits.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#ifndef MORVANE_TEST_DEFAULT_TIME_FACTOR
#define MORVANE_TEST_DEFAULT_TIME_FACTOR 1
#endif

namespace testsupport {

namespace {

double factorFromEnvironment() {
    const double fallback = MORVANE_TEST_DEFAULT_TIME_FACTOR;
    const char* text = std::getenv("MORVANE_TEST_TIME_FACTOR");
    if (!text || !*text) return fallback;
    char* end = nullptr;
    const double factor = std::strtod(text, &end);
    // Rejects trailing text, infinity, NaN, zero and negatives with a warning: for "2x", strtod
    // stops at x, so end does not point at the terminator.
    if (*end != '\0' || !std::isfinite(factor) || factor <= 0) {
        std::fprintf(stderr, "MORVANE_TEST_TIME_FACTOR=%s is not a positive number; the factor stays %g\n", text,
                     fallback);
        return fallback;
    }
    return factor;
}

}  // namespace

double timeFactor() {
    // The static is set on the first call only, so later changes to the variable make no
    // difference.
    static const double factor = factorFromEnvironment();
    return factor;
}

std::chrono::milliseconds stretched(std::chrono::milliseconds limit) {
    // Rounds up: 10 ms at factor 1.25 is 12.5, so 13 ms.
    return std::chrono::milliseconds(
        static_cast<long long>(std::ceil(static_cast<double>(limit.count()) * timeFactor())));
}

std::map<std::string, std::string> scriptTimeLimits() {
    std::map<std::string, std::string> limits;
    for (const auto& [name, seconds] :
         {std::pair{"DESKTOP_SESSION_SECONDS", 60}, std::pair{"SIMMAC_START_SECONDS", 30}}) {
        // A bound already in the environment is left out, so the script keeps it.
        if (std::getenv(name)) continue;
        // Rounded up to whole seconds: 60 s at factor 1.25 is 75000 ms, which gives "75".
        const auto limit = std::chrono::ceil<std::chrono::seconds>(stretched(std::chrono::seconds(seconds)));
        limits[name] = std::to_string(limit.count());
    }
    return limits;
}

}  // namespace testsupport
