/*
 * Tests the synthetic bench series. `fill` builds a given number of points one second apart that
 * end one second before a reference time, with values from fixed sine formulas. `step` appends one
 * point a second after the last, keeps the history at six hundred points, and moves the fans and
 * sensor readings of the state it is given. Every expectation is computed from the same formulas,
 * so the values are compared exactly, without ranges.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "MorvaneFanControl/core/model/BenchSeries.h"
#include "Quellis/support/IsoDate.h"

namespace morvane {
namespace {

using std::chrono::seconds;

// A fixed reference time makes every computed date exact.
const Date now = *IsoDate::parse("2026-03-01T12:00:00Z");

// Stops at the first pair not exactly one second apart and names its index.
void expectOneSecondApart(const std::vector<HistoryPoint>& points) {
    for (std::size_t k = 1; k < points.size(); ++k) ASSERT_EQ(points[k].date - points[k - 1].date, seconds(1)) << k;
}

TEST(BenchSeries, FillEndsOneSecondBeforeNowWithTheSeriesValues) {
    const auto points = BenchSeries::fill(600, now);
    ASSERT_EQ(points.size(), 600u);
    expectOneSecondApart(points);
    EXPECT_EQ(points.back().date, now - seconds(1));
    EXPECT_EQ(points.front().date, now - seconds(600));
    const HistoryPoint& p = points[100];
    // For the point at index 100, the hottest value is 62 + 9·sin(2.5) + 6·sin(100/2.3); the CPU
    // reads 1 below it and the GPU 8 below.
    EXPECT_DOUBLE_EQ(*p.hottest, 62 + 9 * std::sin(100.0 / 40) + 6 * std::sin(100.0 / 2.3));
    EXPECT_DOUBLE_EQ(*p.cpu, *p.hottest - 1);
    EXPECT_DOUBLE_EQ(*p.gpu, *p.hottest - 8);
    EXPECT_DOUBLE_EQ(p.rpm, 3800 + 600 * std::sin(100.0 / 50));
    // Zero points give an empty series.
    EXPECT_TRUE(BenchSeries::fill(0, now).empty());
}

TEST(BenchSeries, StepsKeepSixHundredPointsOneSecondApart) {
    BenchSeries::State state;
    state.history = BenchSeries::fill(600, now);
    const Date lastFilled = state.history.back().date;
    // After a full 600-point fill, each of 700 steps appends a point one second later and drops
    // the oldest, so the size stays 600 and the last date moves 700 s.
    for (int i = 0; i < 700; ++i) BenchSeries::step(state, i, now);
    ASSERT_EQ(state.history.size(), 600u);
    expectOneSecondApart(state.history);
    EXPECT_EQ(state.history.back().date, lastFilled + seconds(700));
    EXPECT_EQ(state.snapshot.date, state.history.back().date);
    // The last point is the series point for step index 699 at its date.
    EXPECT_EQ(state.history.back(), BenchSeries::point(lastFilled + seconds(700), 699));
}

TEST(BenchSeries, AStepOnAnEmptyHistoryStartsOneSecondAfterNow) {
    BenchSeries::State state;
    // With no history, the first step is dated one second after `now`, whatever its index.
    BenchSeries::step(state, 3, now);
    ASSERT_EQ(state.history.size(), 1u);
    EXPECT_EQ(state.history[0].date, now + seconds(1));
}

TEST(BenchSeries, AStepDrivesEveryFanAndWarmsEveryReadingAlike) {
    BenchSeries::State state;
    state.fans = {FanState{0, 1200, 1000, 5000, 0, false}, FanState{2, 1300, 1100, 6000, 0, false}};
    const SensorReading cpu{"Tp01", SensorGroup::cpu, 50, SensorReading::Source::smc, 1};
    const SensorReading soc{"PMU tdie1", SensorGroup::soc, 40, SensorReading::Source::hid, std::nullopt};
    state.snapshot.readings = {cpu, soc};

    BenchSeries::step(state, 7, now);

    // Both fans get the same series rpm r for step 7; the second fan's second field is r + 40,
    // their limits are kept, and the flag turns true.
    const double r = BenchSeries::rpm(7);
    EXPECT_EQ(state.fans[0], (FanState{0, r, 1000, 5000, r, true}));
    EXPECT_EQ(state.fans[1], (FanState{2, r + 40, 1100, 6000, r, true}));
    // Every reading, whatever its group or source, warms by the same 0.4·sin(7), about 0.26.
    const double warmer = 0.4 * std::sin(7.0);
    SensorReading cpuAfter = cpu, socAfter = soc;
    cpuAfter.celsius += warmer;
    socAfter.celsius += warmer;
    EXPECT_EQ(state.snapshot.readings, (std::vector<SensorReading>{cpuAfter, socAfter}));
}

}  // namespace
}  // namespace morvane
