// Cost of one control-loop decision: the curve evaluation and the pacer.

#include <benchmark/benchmark.h>

#include <utility>

#include "Quellis/control/CurveEvaluator.h"
#include "Quellis/pacer/HelperPacer.h"
#include "Quellis/profiles/BuiltInProfiles.h"

namespace {

const Date start = Date{} + std::chrono::hours(24 * 365 * 56);

ThermalSnapshot snapshot(Date date, double cpu) {
    return ThermalSnapshot{{SensorReading{"Tp01", SensorGroup::cpu, cpu, SensorReading::Source::smc, 1},
                            SensorReading{"Tg0f", SensorGroup::gpu, cpu - 5, SensorReading::Source::smc, 1},
                            SensorReading{"PMU tdie1", SensorGroup::soc, cpu - 2, SensorReading::Source::hid, 1},
                            SensorReading{"TB0T", SensorGroup::battery, 31, SensorReading::Source::smc, 1}},
                           date};
}

// A running curve over a temperature that swings between 70 and 100 °C, one tick every 2 s.
void evaluate(benchmark::State& state, const Profile& profile) {
    CurveEvaluator evaluator(Smoothing::standard);
    auto shot = snapshot(start, 90);
    int tick = 0;
    for (auto _ : state) {
        shot.date += std::chrono::seconds(2);
        shot.readings.front().celsius = 70 + (tick++ % 30);
        benchmark::DoNotOptimize(evaluator.command(profile, shot));
    }
}

void BM_CurveEvaluatorCommand(benchmark::State& state) { evaluate(state, BuiltInProfiles::balanced()); }
BENCHMARK(BM_CurveEvaluatorCommand);

// Points stored out of order, as a hand-edited file may hold them: each call sorts a copy.
void BM_CurveEvaluatorCommandUnsortedCurve(benchmark::State& state) {
    Profile profile = BuiltInProfiles::balanced();
    profile.id = "unsorted";
    auto& points = profile.mode.fanCurve()->points;
    std::swap(points[1], points[2]);  // the first point, where the curve starts, stays first
    evaluate(state, profile);
}
BENCHMARK(BM_CurveEvaluatorCommandUnsortedCurve);

void BM_CurveEvaluatorCommandFixed(benchmark::State& state) { evaluate(state, BuiltInProfiles::max()); }
BENCHMARK(BM_CurveEvaluatorCommandFixed);

// Two fans whose targets wander a little around a steady value, one evaluation a second.
void BM_HelperPacerNext(benchmark::State& state) {
    HelperPacer pacer;
    const std::optional<HelperStatus> status =
        HelperStatus{"2", {0, 1}, std::nullopt, std::nullopt, 0, std::nullopt, "certificate"};
    std::vector<FanTarget> targets{{0, 2400}, {1, 2600}};
    Date now = start;
    int tick = 0;
    for (auto _ : state) {
        now += std::chrono::seconds(1);
        const double wobble = (tick++ % 7) * 6;
        targets[0].rpm = 2400 + wobble;
        targets[1].rpm = 2600 + wobble;
        benchmark::DoNotOptimize(pacer.next(targets, status, false, now));
    }
}
BENCHMARK(BM_HelperPacerNext);

}  // namespace
