#pragma once
// The parameters of the curve controller: temperature smoothing, start and stop
// delays, minimum run time and rate limits of the commanded percentage.

#include <limits>

struct Smoothing {
    static constexpr double infinity = std::numeric_limits<double>::infinity();

    double riseSeconds;        // smoothing time constant while the temperature rises
    double fallSeconds;        // while it falls or stays
    double maximumRiseStep;    // the most seconds one rising smoothing step counts
    double startSeconds;       // at or above the first point this long before the curve starts
    double stopSeconds;        // below the first point minus the hysteresis this long before it stops
    double minimumRunSeconds;  // the least time the curve drives the fans
    double upPerSecond;        // fastest rise of the output, percent per second
    double downPerSecond;      // fastest fall of the output
    double maximumSpeedStep;   // the most seconds one output step counts

    // What the application uses.
    static const Smoothing standard;
    // No smoothing, no delays, no rate limits: every step jumps to its target.
    static const Smoothing off;

    bool operator==(const Smoothing&) const = default;
};

inline constexpr Smoothing Smoothing::standard{8, 20, 2, 4, 20, 45, 6, 1.5, 2.5};
inline constexpr Smoothing Smoothing::off{0, 0, infinity, 0, 0, 0, infinity, infinity, infinity};
