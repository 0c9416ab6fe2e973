#pragma once
// How long a test waits at most. Every limit a test sets is what a quick
// machine needs with room to spare; MORVANE_TEST_TIME_FACTOR (a positive number
// in the environment) stretches them all on a slow or loaded machine. Without
// it the factor is 1, and 3 in the sanitizer build. A limit only guards against
// a hang: a test waits for what it needs and ends as soon as that happened.

#include <chrono>
#include <map>
#include <string>

namespace testsupport {

// The factor every test limit is multiplied by.
double timeFactor();

// A limit stretched by the factor.
std::chrono::milliseconds stretched(std::chrono::milliseconds limit);

// The bounds on the waits of the project's scripts (DESKTOP_SESSION_SECONDS,
// 60, and SIMMAC_START_SECONDS, 30) stretched by the factor, for the
// environment of a script a test starts; a bound the environment sets stays.
std::map<std::string, std::string> scriptTimeLimits();

}  // namespace testsupport
