#include <gtest/gtest.h>

#include <QWidget>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "MorvaneFanControl/screens/modes/Bench.h"
#include "tests/support/ManualClock.h"

namespace morvane {
namespace {

std::vector<int> numbers(int first, int last) {
    std::vector<int> out;
    for (int n = first; n <= last; ++n) out.push_back(n);
    return out;
}

TEST(BenchMeasure, WarmsUpThenMeasuresEightyRoundsOfTheView) {
    QWidget view;
    std::vector<int> rounds;
    const auto result = Bench::measure(
        view, [&](int round) { rounds.push_back(round); }, std::nullopt);
    EXPECT_EQ(rounds, numbers(1, 85));
    EXPECT_GE(result.update, 0);
    EXPECT_GE(result.drawn, 0);
    EXPECT_EQ(view.size(), QSize(1100, 1000));
    EXPECT_FALSE(view.isVisible());
}

TEST(BenchMeasure, UntilInThePastRunsOnlyTheWarmUp) {
    QWidget view;
    testsupport::ManualClock clock;
    std::vector<int> rounds;
    const auto result = Bench::measure(
        view, [&](int round) { rounds.push_back(round); }, clock.now(), clock);
    EXPECT_EQ(rounds, numbers(1, 5));
    EXPECT_EQ(result.update, 0);
    EXPECT_EQ(result.drawn, 0);
}

TEST(BenchMeasure, UntilLoopsWhileTheClockIsBeforeIt) {
    QWidget view;
    testsupport::ManualClock clock;
    const Date until = clock.now() + std::chrono::seconds(3);
    std::vector<int> rounds;
    Bench::measure(
        view,
        [&](int round) {
            rounds.push_back(round);
            clock.advance(std::chrono::seconds(1));
        },
        until, clock);
    // The warm-up moved the clock past until.
    EXPECT_EQ(rounds, numbers(1, 5));

    rounds.clear();
    clock.set(until - std::chrono::seconds(10));
    Bench::measure(
        view,
        [&](int round) {
            rounds.push_back(round);
            clock.advance(std::chrono::seconds(1));
        },
        until, clock);
    EXPECT_EQ(rounds, numbers(1, 10));
}

// A loop of more seconds than the clock can count from now (1e10 s is past
// the last instant of a clock in nanoseconds; "1e999" reads as infinity) runs
// until the clock's last instant, not until an instant that wrapped round.
TEST(BenchLoop, EndsAtTheClocksLastInstantForSpansItCannotCount) {
    testsupport::ManualClock clock;
    const Date now = clock.now();
    EXPECT_EQ(Bench::loopEnd(now, 3), now + std::chrono::seconds(3));
    EXPECT_EQ(Bench::loopEnd(now, 0), now);
    EXPECT_EQ(Bench::loopEnd(now, -5), now);
    EXPECT_EQ(Bench::loopEnd(now, std::nan("")), now);
    for (const double large : {1e10, 1e300, std::numeric_limits<double>::infinity()})
        EXPECT_EQ(Bench::loopEnd(now, large), Date::max()) << large;
    EXPECT_GT(Bench::loopEnd(now, 1e9), now + std::chrono::hours(24 * 365 * 30));
}

}  // namespace
}  // namespace morvane
