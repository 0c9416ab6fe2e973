#pragma once

#include <fstream>
#include <string>

// This process's memory figures as the kernel counts them, for the benchmarks.
namespace morvane::memoryuse {

// A field of /proc/self/status ("VmRSS:", "VmHWM:"), in MB.
inline double statusMegabytes(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == name) {
            long kilobytes = 0;
            status >> kilobytes;
            return static_cast<double>(kilobytes) / 1024;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

// Sets the high water mark back to what is resident now.
inline void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace morvane::memoryuse
