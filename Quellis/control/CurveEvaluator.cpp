#include "Quellis/control/CurveEvaluator.h"

#include <algorithm>
#include <cmath>

#include "Quellis/control/Elapsed.h"

namespace {

// Smoothing entries older than this restart from the raw value.
constexpr double staleSeconds = 60;
// controlCelsius trusts an entry this close to the asked date.
constexpr double controlWindowSeconds = 10;
// A snapshot this much earlier than the latest one means the clock was set back.
constexpr double clockSetBackSeconds = 60;

// A share that is not a number runs the fans at full speed: never undefined, never
// a silent release. Infinite shares stand for the ends of the range.
double sound(double percent) {
    if (std::isnan(percent) || percent == INFINITY) return 100;
    if (percent == -INFINITY) return 0;
    return percent;
}

}  // namespace

void CurveEvaluator::restartClock(Date now) {
    lastDate_ = now;
    for (auto& entry : smoothed_) {
        if (entry) entry->date = now;
    }
    for (auto* since : {&runningSince_, &aboveSince_, &belowSince_}) {
        if (*since) *since = now;
    }
}

void CurveEvaluator::rest() {
    runningSince_.reset();
    aboveSince_.reset();
    belowSince_.reset();
    target_.reset();
    output_.reset();
}

double CurveEvaluator::smooth(SensorGroup group, Date t, double x) {
    auto& entry = smoothed_[group];
    if (entry && secondsBetween(entry->date, t) <= staleSeconds) {
        double e = secondsBetween(entry->date, t);
        if (e <= 0) return entry->celsius;
        double constant = smoothing_.fallSeconds;
        if (entry->celsius < x) {
            e = std::min(e, smoothing_.maximumRiseStep);
            constant = smoothing_.riseSeconds;
        }
        const double f = constant > 0 ? 1 - std::exp(-e / constant) : 1;
        const double v = entry->celsius + (x - entry->celsius) * f;
        entry = Smoothed{v, t};
        return v;
    }
    entry = Smoothed{x, t};
    return x;
}

FanCommand CurveEvaluator::command(const Profile& profile, const ThermalSnapshot& snapshot) {
    const Date now = snapshot.date;
    double elapsed = 0;
    if (lastDate_) {
        const double d = secondsBetween(*lastDate_, now);
        if (d > 0) elapsed = d;  // an earlier snapshot counts as no time
        // Waiting for a clock set back to catch up would freeze the controller
        // (output, smoothing and delays) for as long as the clock went back.
        if (d < -clockSetBackSeconds) restartClock(now);
    }
    if (!lastDate_ || now > *lastDate_) lastDate_ = now;

    if (profileID_ != profile.id) {
        profileID_ = profile.id;
        const auto carried = output_;
        rest();
        // A new curve takes over running, ramping from where the old profile left the fans.
        if (carried && profile.mode.fanCurve()) {
            runningSince_ = now;
            output_ = carried;
        }
    }

    if (const auto percent = profile.mode.fixedPercent()) {
        runningSince_.reset();
        aboveSince_.reset();
        belowSince_.reset();
        target_.reset();
        output_ = std::max(std::min(sound(*percent), 100.0), 0.0);
        return FanCommand::percent(*output_);
    }
    if (const auto* curve = profile.mode.fanCurve()) return curveCommand(*curve, snapshot, now, elapsed);
    rest();
    return FanCommand::system();
}

FanCommand CurveEvaluator::curveCommand(const FanCurve& curve, const ThermalSnapshot& snapshot, Date now,
                                        double elapsed) {
    auto raw = snapshot.value(curve.sensor);
    if (!raw) raw = snapshot.value(SensorGroup::hottest);
    if (!raw || curve.points.empty()) {
        rest();
        return FanCommand::system();
    }
    const double q = curve.points.front().celsius;
    const double r = sound(curve.points.front().percent);
    // A hysteresis that is not a number holds nothing.
    const double hysteresis = std::isnan(curve.hysteresis) ? 0 : curve.hysteresis;
    // Stored under the curve's own group even when the reading came from hottest.
    const double s = smooth(curve.sensor, now, *raw);

    if (!runningSince_) {
        if (!(s >= q && *raw >= q)) {
            aboveSince_.reset();
            return FanCommand::system();
        }
        if (!aboveSince_) aboveSince_ = now;
        if (!(secondsBetween(*aboveSince_, now) >= smoothing_.startSeconds)) return FanCommand::system();
        runningSince_ = now;
        aboveSince_.reset();
    }

    const double p = sound(curve.percent(s).value_or(r));
    // A falling curve value is followed only once s has dropped by the hysteresis.
    if (!(target_ && p < *target_ && s > targetAt_ - hysteresis)) {
        target_ = p;
        targetAt_ = s;
    }

    if (s < q - hysteresis) {
        if (!belowSince_) belowSince_ = now;
        if (secondsBetween(*belowSince_, now) >= smoothing_.stopSeconds &&
            secondsBetween(*runningSince_, now) >= smoothing_.minimumRunSeconds) {
            rest();
            return FanCommand::system();
        }
    } else {
        belowSince_.reset();
    }

    const double target = *target_;
    const double dt = std::min(elapsed, smoothing_.maximumSpeedStep);
    double o = output_ ? *output_ : std::min(r, target);
    if (o < target) {
        const bool limited = std::isfinite(smoothing_.upPerSecond) && o + dt * smoothing_.upPerSecond < target;
        o = limited ? o + dt * smoothing_.upPerSecond : target;
    } else if (o > target) {
        const bool limited = std::isfinite(smoothing_.downPerSecond) && o - dt * smoothing_.downPerSecond >= target;
        o = limited ? o - dt * smoothing_.downPerSecond : target;
    }
    output_ = o;
    return FanCommand::percent(o);
}

std::optional<double> CurveEvaluator::controlCelsius(SensorGroup group, Date date) const {
    const auto& entry = smoothed_[group];
    if (!entry || !(std::abs(secondsBetween(entry->date, date)) <= controlWindowSeconds)) return std::nullopt;
    return entry->celsius;
}
