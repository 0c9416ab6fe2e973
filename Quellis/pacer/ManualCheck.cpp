/*
 * Tracks how long the target has stayed within 5 % of the value it last moved to. After more than
 * 12 s, it answers once: true when steady for 10 s, false past 60 s without that.
 */
#include "Quellis/pacer/ManualCheck.h"

#include <cmath>

std::optional<bool> ManualCheck::observe(double target, Date now) {
    if (done_) return std::nullopt;
    if (!since_) {
        since_ = now;
        steadyTarget_ = target;
        steadySince_ = now;
    } else if (std::abs(target - steadyTarget_) > steadyTarget_ * steadyTolerance) {
        steadyTarget_ = target;
        steadySince_ = now;
    }
    const double elapsed = secondsBetween(*since_, now);
    const double steady = secondsBetween(steadySince_, now);
    if (elapsed > minimumSeconds && (elapsed > giveUpSeconds || steady >= steadySeconds)) {
        done_ = true;
        return steady >= steadySeconds;
    }
    return std::nullopt;
}
