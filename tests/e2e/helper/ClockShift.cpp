// Moves a process's clocks for end-to-end tests, loaded with LD_PRELOAD: the
// file named by CLOCK_SHIFT_FILE holds two numbers of seconds, added to every
// reading of the wall clock (CLOCK_REALTIME) and of the monotonic clock
// (CLOCK_MONOTONIC) from then on. A missing or unreadable file moves nothing.

#include <dlfcn.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace {

using ClockGetTime = int (*)(clockid_t, timespec*);

void shifts(double& wall, double& monotonic) {
    wall = monotonic = 0;
    const char* path = std::getenv("CLOCK_SHIFT_FILE");
    if (!path) return;
    if (FILE* file = std::fopen(path, "r")) {
        if (std::fscanf(file, "%lf %lf", &wall, &monotonic) != 2) wall = monotonic = 0;
        std::fclose(file);
    }
}

void add(timespec* time, double seconds) {
    const long long nanoseconds = static_cast<long long>(seconds * 1e9);
    long long total = static_cast<long long>(time->tv_nsec) + nanoseconds % 1000000000LL;
    time->tv_sec += static_cast<time_t>(nanoseconds / 1000000000LL + total / 1000000000LL);
    total %= 1000000000LL;
    if (total < 0) {
        total += 1000000000LL;
        time->tv_sec -= 1;
    }
    time->tv_nsec = static_cast<long>(total);
}

}  // namespace

extern "C" int clock_gettime(clockid_t clock, timespec* time) {
    static const auto real = reinterpret_cast<ClockGetTime>(::dlsym(RTLD_NEXT, "clock_gettime"));
    const int result = real(clock, time);
    if (result != 0) return result;
    double wall = 0, monotonic = 0;
    shifts(wall, monotonic);
    if (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE) add(time, wall);
    if (clock == CLOCK_MONOTONIC || clock == CLOCK_MONOTONIC_COARSE || clock == CLOCK_MONOTONIC_RAW)
        add(time, monotonic);
    return result;
}
