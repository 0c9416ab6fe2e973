#pragma once
// The synthetic readings that feed a preview model in the benchmark modes: a
// hottest temperature and a fan speed that wander smoothly with the step
// number, a history filled with them, and one step of new fans, readings and
// history.
#include <cstdint>
#include <vector>

#include "MorvaneFanControl/core/model/HistoryPoint.h"
#include "Quellis/readings/FanState.h"
#include "Quellis/readings/ThermalSnapshot.h"
#include "Quellis/support/Date.h"

namespace morvane::BenchSeries {

// The most points the history keeps while steps are added.
inline constexpr std::size_t historyLimit = 600;

// The hottest temperature at step i, °C (cpu is 1 below, gpu 8 below).
double hottest(double i);
// The fan speed at step i, rpm.
double rpm(double i);
// The history point of step i at a date.
HistoryPoint point(Date date, double i);

// n points one second apart, the last one second before now, point i made of step i.
std::vector<HistoryPoint> fill(std::int64_t n, Date now);

struct State {
    std::vector<FanState> fans;
    ThermalSnapshot snapshot;
    std::vector<HistoryPoint> history;
};

// Step i, one second after the last history point (after now when there is
// none): every fan manual at r(i) (rpm raised by 20 per fan index), every
// reading warmer by 0.4·sin(i), and point i appended, the oldest dropped
// beyond the limit.
void step(State& state, std::int64_t i, Date now);

}  // namespace morvane::BenchSeries
