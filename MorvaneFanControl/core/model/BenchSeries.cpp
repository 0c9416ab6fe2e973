/*
 * Generates the synthetic benchmark series: hottest and rpm are sums of sines of the step number,
 * point builds a history entry from them, fill lays out a whole history, and step advances fans,
 * readings and history by one second.
 */
#include "MorvaneFanControl/core/model/BenchSeries.h"

#include <chrono>
#include <cmath>

namespace morvane::BenchSeries {

double hottest(double i) { return 62 + 9 * std::sin(i / 40) + 6 * std::sin(i / 2.3); }

double rpm(double i) { return 3800 + 600 * std::sin(i / 50); }

HistoryPoint point(Date date, double i) {
    const double h = hottest(i);
    return HistoryPoint{date, h, h - 1, h - 8, rpm(i)};
}

std::vector<HistoryPoint> fill(std::int64_t n, Date now) {
    std::vector<HistoryPoint> points;
    // A zero or negative n reserves nothing and gives an empty vector.
    points.reserve(n > 0 ? static_cast<std::size_t>(n) : 0);
    for (std::int64_t i = 0; i < n; ++i)
        points.push_back(point(now + std::chrono::seconds(i - n), static_cast<double>(i)));
    return points;
}

void step(State& state, std::int64_t i, Date now) {
    const double x = static_cast<double>(i);
    const Date date = (state.history.empty() ? now : state.history.back().date) + std::chrono::seconds(1);

    const double speed = rpm(x);
    for (FanState& fan : state.fans) {
        fan = FanState{fan.index, speed + 20 * static_cast<double>(fan.index), fan.minimum, fan.maximum, speed, true};
    }

    const double warmer = 0.4 * std::sin(x);
    for (SensorReading& reading : state.snapshot.readings) reading.celsius += warmer;
    state.snapshot.date = date;

    // At the limit the oldest points are erased so 599 remain, and the new one brings the history
    // back to 600.
    if (state.history.size() >= historyLimit)
        state.history.erase(state.history.begin(), state.history.end() - static_cast<std::ptrdiff_t>(historyLimit - 1));
    state.history.push_back(point(date, x));
}

}  // namespace morvane::BenchSeries
