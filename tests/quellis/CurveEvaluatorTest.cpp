#include <gtest/gtest.h>

#include <cmath>

#include "Quellis/control/CurveEvaluator.h"
#include "Quellis/profiles/BuiltInProfiles.h"
#include "Quellis/support/IsoDate.h"
#include "tests/quellis/TestTimes.h"

namespace {

using namespace quellis_tests;

SensorReading reading(SensorGroup group, double celsius) {
    return SensorReading{std::string(group.id()), group, celsius, SensorReading::Source::smc, std::nullopt};
}

// One cpu reading, so that it is also the hottest temperature.
ThermalSnapshot snapshot(double seconds, std::optional<double> cpu) {
    ThermalSnapshot result{{}, at(seconds)};
    if (cpu) result.readings.push_back(reading(SensorGroup::cpu, *cpu));
    return result;
}

Profile curveProfile(std::string id, std::vector<CurvePoint> points, double hysteresis = 4,
                     SensorGroup sensor = SensorGroup::hottest) {
    return Profile{std::move(id), id, ProfileMode::curve(FanCurve(sensor, std::move(points), hysteresis)), false};
}

Profile fixedProfile(std::string id, double percent) { return Profile{id, id, ProfileMode::fixed(percent), false}; }

// No temperature smoothing (S is the raw value) but the standard delays and rates.
constexpr Smoothing unsmoothed{0, 0, 2, 4, 20, 45, 6, 1.5, 2.5};

const Profile& balanced() { return BuiltInProfiles::balanced(); }

// Starts at once, no temperature smoothing, the standard rates.
constexpr Smoothing quick{0, 0, 2, 0, 20, 45, 6, 1.5, 2.5};

// A flat curve from 60 °C, so the target is plain to see.
Profile flatAt(double percent, std::string id) { return curveProfile(std::move(id), {{60, percent}}, 4); }
const Profile flat = flatAt(50, "flat");

struct Evaluator {
    CurveEvaluator evaluator;

    explicit Evaluator(Smoothing smoothing = Smoothing::standard) : evaluator(smoothing) {}

    FanCommand operator()(const Profile& profile, double seconds, std::optional<double> cpu) {
        return evaluator.command(profile, snapshot(seconds, cpu));
    }
};

void expectPercent(const FanCommand& command, double percent, double tolerance = 1e-9) {
    ASSERT_FALSE(command.isSystem()) << "expected " << percent;
    EXPECT_NEAR(*command.percentage(), percent, tolerance);
}

TEST(CurveEvaluator, BalancedTrajectory) {
    struct Row {
        double t, raw, s;
        std::optional<double> command, target;  // none: system, no target
    };
    const std::optional<double> system;
    const Row rows[] = {
        {0, 70, 70.00, system, system}, {2, 90, 74.42, system, system}, {4, 90, 77.87, system, system},
        {6, 90, 80.55, system, system}, {8, 90, 82.64, 12, 26.75},      {10, 90, 84.27, 24, 32.44},
        {12, 90, 85.54, 36, 37.69},     {14, 90, 86.52, 42.62, 42.62},  {16, 90, 87.29, 46.47, 46.47},
        {18, 90, 87.89, 49.46, 49.46},  {20, 90, 88.36, 51.79, 51.79},  {22, 90, 88.72, 53.61, 53.61},
        {30, 90, 89.00, 55.02, 55.02},  {40, 90, 89.22, 56.12, 56.12},  {50, 60, 77.73, 52.37, 9.54},
        {60, 60, 70.75, 48.62, 0},      {70, 60, 66.52, 44.87, 0},      {80, 60, 63.96, system, system},
    };
    Evaluator evaluate;
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "t = " << row.t);
        const auto command = evaluate(balanced(), row.t, row.raw);
        EXPECT_NEAR(*evaluate.evaluator.controlCelsius(SensorGroup::hottest, at(row.t)), row.s, 0.005);
        EXPECT_EQ(command.isSystem(), !row.command);
        if (row.command && command.percentage()) {
            EXPECT_NEAR(*command.percentage(), *row.command, 0.005);
        }
        EXPECT_EQ(evaluate.evaluator.target().has_value(), row.target.has_value());
        if (row.target && evaluate.evaluator.target()) {
            EXPECT_NEAR(*evaluate.evaluator.target(), *row.target, 0.005);
        }
    }
}

TEST(CurveEvaluator, HysteresisHoldsTheTargetUntilTheTemperatureHasFallenByIt) {
    Evaluator evaluate;
    double t = 0;
    for (; t < 600; t += 2) evaluate(balanced(), t, 90);
    ASSERT_NEAR(*evaluate.evaluator.target(), 60, 1e-9);
    expectPercent(evaluate(balanced(), t, 90), 60);
    // Settling toward 87 never takes S below 90 - 4: target and output stay.
    for (int i = 0; i < 300; ++i) {
        t += 2;
        expectPercent(evaluate(balanced(), t, 87), 60);
    }
    // Toward 80: each drop of the target waits until S is more than 4 °C below the
    // temperature at which the target was set, then jumps to the curve's value there.
    const FanCurve& curve = *balanced().mode.fanCurve();
    double reference = 90;  // where the target was set
    double target = 60;
    double output = 60;
    int drops = 0;
    for (int i = 0; i < 60; ++i) {
        t += 2;
        const auto command = evaluate(balanced(), t, 80);
        const double s = *evaluate.evaluator.controlCelsius(SensorGroup::hottest, at(t));
        if (s <= reference - 4) {
            target = *curve.percent(s);
            reference = s;
            ++drops;
        }
        output = std::max(output - 3, target);  // 1.5 percent per second, 2 s a tick
        ASSERT_NEAR(*evaluate.evaluator.target(), target, 1e-9) << "t = " << t << ", S = " << s;
        expectPercent(command, output);
    }
    EXPECT_EQ(drops, 2);  // 90 -> about 85.7, then below about 81.7
}

TEST(CurveEvaluator, SwitchingCurvesKeepsRunningAndRampsFromTheLastOutput) {
    Evaluator evaluate(quick);
    expectPercent(evaluate(flatAt(40, "forty"), 0, 70), 40);
    const Profile eighty = flatAt(80, "eighty");
    expectPercent(evaluate(eighty, 2, 70), 52);  // 40 + 2 s x 6, no start delay
    expectPercent(evaluate(eighty, 4, 70), 64);
    expectPercent(evaluate(flatAt(20, "twenty"), 6, 70), 61);  // down at 1.5 per second
    // The minimum run time counts from the switch at 6 s: below the stop threshold from
    // 8 s, the fans run on until 6 + 45 s.
    double t = 8;
    for (; t < 51; t += 2) ASSERT_FALSE(evaluate(flatAt(20, "twenty"), t, 50).isSystem()) << t;
    EXPECT_TRUE(evaluate(flatAt(20, "twenty"), t, 50).isSystem());
}

TEST(CurveEvaluator, SwitchingFromAndToFixedProfiles) {
    Evaluator evaluate(quick);
    expectPercent(evaluate(fixedProfile("full", 100), 0, 70), 100);
    expectPercent(evaluate(flatAt(50, "half"), 2, 70), 97);          // from 100, 1.5 per second
    expectPercent(evaluate(fixedProfile("thirty", 30), 4, 70), 30);  // no ramp
    expectPercent(evaluate(flatAt(50, "half"), 6, 70), 30 + 12);
    EXPECT_TRUE(evaluate(BuiltInProfiles::system(), 8, 70).isSystem());
    // From system a curve starts from rest: at once at its value.
    expectPercent(evaluate(flatAt(50, "half"), 10, 70), 50);
}

TEST(CurveEvaluator, FixedPercentIsClampedAndNeverUndefined) {
    struct Case {
        double percent, command;
    };
    // A share that is not a number runs the fans at full speed rather than releasing them.
    const Case cases[] = {{120, 100}, {-5, 0}, {30, 30}, {NAN, 100}, {INFINITY, 100}, {-INFINITY, 0}};
    for (const auto& c : cases) {
        Evaluator evaluate;
        expectPercent(evaluate(fixedProfile("f", c.percent), 0, 70), c.command);
        expectPercent(evaluate(fixedProfile("f", c.percent), 0, std::nullopt), c.command);  // needs no reading
    }
}

TEST(CurveEvaluator, NonFiniteCurveValuesDriveTheFansFully) {
    struct Case {
        std::vector<CurvePoint> points;
        double raw, first, second;  // the commands at 0 s and 2 s
    };
    const Case cases[] = {
        {{{60, NAN}}, 70, 100, 100},
        {{{60, INFINITY}}, 70, 100, 100},
        {{{60, -INFINITY}}, 70, 0, 0},
        {{{60, 0}, {70, NAN}}, 65, 0, 12},  // toward 100 at the usual rate
        {{{60, 0}, {70, INFINITY}}, 75, 0, 12},
    };
    for (const auto& c : cases) {
        Evaluator evaluate(quick);
        const auto profile = curveProfile("c", c.points);
        expectPercent(evaluate(profile, 0, c.raw), c.first);
        expectPercent(evaluate(profile, 2, c.raw), c.second);
        EXPECT_EQ(evaluate.evaluator.target(), c.first == 0 && c.second == 0 ? 0 : 100);
    }
}

TEST(CurveEvaluator, EditingTheActiveProfileKeepsTheStoredOutput) {
    // Same id, fixed 50 then a curve: not running, so the start delay applies, and
    // the ramp starts from the stored 50 rather than from rest.
    Evaluator evaluate(unsmoothed);
    expectPercent(evaluate(fixedProfile("mine", 50), 0, 70), 50);
    const Profile edited = flatAt(80, "mine");
    EXPECT_TRUE(evaluate(edited, 2, 70).isSystem());
    EXPECT_TRUE(evaluate(edited, 4, 70).isSystem());
    expectPercent(evaluate(edited, 6, 70), 62);
    // From system the same edit starts from rest.
    Evaluator fresh(unsmoothed);
    EXPECT_TRUE(fresh(Profile{"mine", "mine", ProfileMode::system(), false}, 0, 70).isSystem());
    EXPECT_TRUE(fresh(edited, 2, 70).isSystem());
    EXPECT_TRUE(fresh(edited, 4, 70).isSystem());
    expectPercent(fresh(edited, 6, 70), 80);
}

TEST(CurveEvaluator, MissingGroupFallsBackToHottestAndNoReadingReleases) {
    Evaluator evaluate(unsmoothed);
    const Profile gpu = curveProfile("gpu", {{60, 50}}, 4, SensorGroup::gpu);
    EXPECT_TRUE(evaluate(gpu, 0, 70).isSystem());
    expectPercent(evaluate(gpu, 4, 70), 50);
    EXPECT_EQ(evaluate.evaluator.controlCelsius(SensorGroup::gpu, at(4)), 70);
    EXPECT_FALSE(evaluate.evaluator.controlCelsius(SensorGroup::hottest, at(4)));
    // No reading at all: macOS, and the controller starts again from rest.
    EXPECT_TRUE(evaluate(gpu, 6, std::nullopt).isSystem());
    EXPECT_TRUE(evaluate(gpu, 8, 70).isSystem());
    EXPECT_TRUE(evaluate(gpu, 10, 70).isSystem());
    expectPercent(evaluate(gpu, 12, 70), 50);
    // A curve without points never drives the fans.
    const Profile empty{"empty", "empty", ProfileMode::curve(FanCurve(SensorGroup::hottest, {}, 4)), false};
    for (double t = 14; t < 30; t += 2) EXPECT_TRUE(evaluate(empty, t, 99).isSystem());
}

TEST(CurveEvaluator, StartNeedsBothTemperaturesAtTheFirstPointForTheWholeDelay) {
    // 3.9 s above, then a dip: the delay begins anew.
    Evaluator evaluate(unsmoothed);
    EXPECT_TRUE(evaluate(flat, 0, 70).isSystem());
    EXPECT_TRUE(evaluate(flat, 3.9, 70).isSystem());
    EXPECT_TRUE(evaluate(flat, 4.0, 59).isSystem());
    EXPECT_TRUE(evaluate(flat, 4.1, 70).isSystem());
    EXPECT_TRUE(evaluate(flat, 8.0, 70).isSystem());
    EXPECT_FALSE(evaluate(flat, 8.1, 70).isSystem());
    // The smoothed value still above the point while the raw reading dipped below also
    // restarts the delay (the raw-above, smoothed-below case is row 2 s of the trajectory).
    Evaluator smoothed;
    EXPECT_TRUE(smoothed(flat, 0, 80).isSystem());
    EXPECT_TRUE(smoothed(flat, 2, 50).isSystem());
    ASSERT_GE(*smoothed.evaluator.controlCelsius(SensorGroup::hottest, at(2)), 60);
    EXPECT_TRUE(smoothed(flat, 4, 80).isSystem());
    EXPECT_TRUE(smoothed(flat, 6, 80).isSystem());
    EXPECT_FALSE(smoothed(flat, 8, 80).isSystem());
}

TEST(CurveEvaluator, StopWaitsForTheStopDelayAndTheMinimumRunTime) {
    Evaluator evaluate(unsmoothed);
    evaluate(flat, 0, 70);
    expectPercent(evaluate(flat, 4, 70), 50);
    // Below 60 - 4 from 6 s: 20 s of that pass at 26 s, but 45 s of running only at 49 s.
    double t = 6;
    for (; t < 49; t += 2) expectPercent(evaluate(flat, t, 50), 50);  // toward the first point's share
    EXPECT_TRUE(evaluate(flat, t, 50).isSystem());

    // Without a minimum run time, a return to the threshold restarts the 20 s.
    Evaluator again(Smoothing{0, 0, 2, 4, 20, 0, 6, 1.5, 2.5});
    again(flat, 0, 70);
    expectPercent(again(flat, 4, 70), 50);
    for (t = 6; t <= 16; t += 2) expectPercent(again(flat, t, 50), 50);
    expectPercent(again(flat, 18, 56), 50);  // at 60 - 4 exactly: not below
    for (t = 20; t < 40; t += 2) expectPercent(again(flat, t, 50), 50);
    EXPECT_TRUE(again(flat, 40, 50).isSystem());
}

TEST(CurveEvaluator, LongPausesAreCapped) {
    // More than 60 s without a step restarts the smoothing from the raw value.
    Evaluator paused;
    paused(balanced(), 0, 70);
    paused(balanced(), 60.5, 90);
    EXPECT_EQ(paused.evaluator.controlCelsius(SensorGroup::hottest, at(60.5)), 90);
    Evaluator within;
    within(balanced(), 0, 70);
    within(balanced(), 60, 90);
    EXPECT_NEAR(*within.evaluator.controlCelsius(SensorGroup::hottest, at(60)), 70 + 20 * (1 - std::exp(-2.0 / 8)),
                1e-9);

    // A 10 s pause moves the output by 2.5 s worth of its rate at most.
    const Profile steep = curveProfile("steep", {{60, 0}, {61, 100}});
    Evaluator evaluate(quick);
    expectPercent(evaluate(steep, 0, 60), 0);
    expectPercent(evaluate(steep, 10, 70), 15);
    expectPercent(evaluate(steep, 20, 58), 15 - 3.75);
}

TEST(CurveEvaluator, AnEarlierSnapshotDoesNotMoveTheClockBack) {
    const Profile steep = curveProfile("steep", {{60, 0}, {61, 100}});
    Evaluator evaluate(quick);
    evaluate(steep, 0, 60);
    expectPercent(evaluate(steep, 10, 70), 15);
    expectPercent(evaluate(steep, 5, 70), 15);   // no elapsed time
    expectPercent(evaluate(steep, 12, 70), 27);  // 2 s after 10 s, not 7 s after 5 s

    Evaluator smoothed;
    smoothed(balanced(), 10, 80);
    smoothed(balanced(), 5, 90);  // the smoothing keeps its value and date
    EXPECT_EQ(smoothed.evaluator.controlCelsius(SensorGroup::hottest, at(20)), 80);
}

TEST(CurveEvaluator, AClockSetBackFarCarriesOnFromTheNewTime) {
    const Profile steep = curveProfile("steep", {{60, 0}, {61, 100}});
    Evaluator evaluate(quick);
    evaluate(steep, 3600, 60);
    expectPercent(evaluate(steep, 3602, 70), 12);
    // An hour back: this call counts no time, the next ones count from the new clock.
    expectPercent(evaluate(steep, 2, 70), 12);
    expectPercent(evaluate(steep, 4, 70), 24);
    expectPercent(evaluate(steep, 6, 70), 36);

    // The smoothing goes on from its value, and pending delays count again from now.
    Evaluator smoothed(unsmoothed);
    smoothed(flat, 3600, 70);
    EXPECT_TRUE(smoothed(flat, 3602, 70).isSystem());
    EXPECT_TRUE(smoothed(flat, 0, 70).isSystem());
    EXPECT_TRUE(smoothed(flat, 2, 70).isSystem());
    expectPercent(smoothed(flat, 4, 70), 50);
    EXPECT_EQ(smoothed.evaluator.controlCelsius(SensorGroup::hottest, at(4)), 70);
}

TEST(CurveEvaluator, ControlCelsiusWithinTenSeconds) {
    Evaluator evaluate;
    evaluate(balanced(), 100, 70);
    const auto& e = evaluate.evaluator;
    EXPECT_EQ(e.controlCelsius(SensorGroup::hottest, at(110)), 70);
    EXPECT_EQ(e.controlCelsius(SensorGroup::hottest, at(90)), 70);
    EXPECT_FALSE(e.controlCelsius(SensorGroup::hottest, at(110.5)));
    EXPECT_FALSE(e.controlCelsius(SensorGroup::hottest, at(89.5)));
    EXPECT_FALSE(e.controlCelsius(SensorGroup::cpu, at(100)));
    EXPECT_FALSE(CurveEvaluator(Smoothing::standard).controlCelsius(SensorGroup::hottest, at(0)));
}

TEST(CurveEvaluator, WithoutSmoothingEveryStepJumps) {
    Evaluator evaluate(Smoothing::off);
    EXPECT_TRUE(evaluate(balanced(), 0, 74.9).isSystem());
    expectPercent(evaluate(balanced(), 1, 80), 17.5);  // starts at once, jumps to the target
    expectPercent(evaluate(balanced(), 2, 74.9), 0);   // below the curve, above 75 - 4
    EXPECT_TRUE(evaluate(balanced(), 3, 70.9).isSystem());
    expectPercent(evaluate(balanced(), 4, 92), 70);
}

}  // namespace
