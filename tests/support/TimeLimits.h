#pragma once
// How long a test waits at most. Every limit a test sets is what a quick
// machine needs with room to spare; MORVANE_TEST_TIME_FACTOR (a positive number
// in the environment) stretches them all on a slow or loaded machine. Without
// it the factor is 1, and 3 in the sanitizer build. A limit only guards against
// a hang: a test waits for what it needs and ends as soon as that happened.

#include <chrono>

namespace testsupport {

// The factor every test limit is multiplied by.
double timeFactor();

// A limit stretched by the factor.
std::chrono::milliseconds stretched(std::chrono::milliseconds limit);

}  // namespace testsupport
