#pragma once
// A point in time, as the records carry it, and the one clock interface that
// services take so that tests can drive time.

#include <chrono>

using Date = std::chrono::system_clock::time_point;
using Seconds = std::chrono::duration<double>;
