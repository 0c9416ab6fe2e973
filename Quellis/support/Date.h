#pragma once
// A point in time, as the records carry it, and a span of seconds.

#include <chrono>

using Date = std::chrono::system_clock::time_point;
using Seconds = std::chrono::duration<double>;
