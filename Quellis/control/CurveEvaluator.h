#pragma once
// Turns the active profile and the latest thermal snapshot into one fan command.
// A fixed profile passes straight through; a curve runs through a small
// controller with smoothing, start and stop delays, a minimum run time,
// hysteresis and rate limits. Its only clock is the date of each snapshot.
// One instance lives as long as its owner and is used from one thread.

#include <array>
#include <optional>
#include <string>

#include "Quellis/control/FanCommand.h"
#include "Quellis/control/Smoothing.h"
#include "Quellis/profiles/Profile.h"
#include "Quellis/readings/ThermalSnapshot.h"
#include "Quellis/support/Date.h"

class CurveEvaluator {
public:
    explicit CurveEvaluator(Smoothing smoothing) : smoothing_(smoothing) {}

    const Smoothing& smoothing() const { return smoothing_; }

    // One evaluation; call once per reading with the profile in force.
    FanCommand command(const Profile& profile, const ThermalSnapshot& snapshot);

    // The group's smoothed temperature when it was stored within 10 s of date.
    std::optional<double> controlCelsius(SensorGroup group, Date date) const;

    // The percentage the output moves toward, while a curve has one.
    std::optional<double> target() const { return target_; }

private:
    struct Smoothed {
        double celsius;
        Date date;
    };

    double smooth(SensorGroup group, Date t, double x);
    FanCommand curveCommand(const FanCurve& curve, const ThermalSnapshot& snapshot, Date now, double elapsed);
    // Back to rest: no timers, no target, no output.
    void rest();
    // After the clock was set back: the stored values stay, every stored date becomes
    // now, so pending delays count again from now (the fans run longer, never shorter).
    void restartClock(Date now);

    Smoothing smoothing_;
    std::optional<std::string> profileID_;
    std::optional<Date> lastDate_;
    std::array<std::optional<Smoothed>, SensorGroup::allCases.size()> smoothed_;  // by group
    std::optional<Date> runningSince_;
    std::optional<Date> aboveSince_;
    std::optional<Date> belowSince_;
    std::optional<double> target_;
    double targetAt_ = 0;
    std::optional<double> output_;
};
