#include "Quellis/pacer/HelperPacer.h"

#include <algorithm>
#include <cmath>

namespace {

bool commanded(const std::vector<FanTarget>& targets) {
    return std::ranges::any_of(targets, [](const FanTarget& target) { return target.rpm.has_value(); });
}

}  // namespace

bool HelperPacer::differ(const std::vector<FanTarget>& a, const std::vector<FanTarget>& b) {
    if (a.size() != b.size()) return true;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].fan != b[i].fan || a[i].rpm.has_value() != b[i].rpm.has_value()) return true;
        // Written so that an rpm that is not a number counts as a change, never as the same.
        if (a[i].rpm && !(std::abs(*a[i].rpm - *b[i].rpm) < minimumChange)) return true;
    }
    return false;
}

HelperPacer::Action HelperPacer::next(const std::vector<FanTarget>& targets, const std::optional<HelperStatus>& status,
                                      bool watched, Date now) {
    const double since = secondsBetween(lastContact_, now);
    // A clock set back puts the last contact in the future; waiting for the clock to
    // catch up would let the helper's watchdog release the fans meanwhile.
    auto passed = [&](double threshold) { return since >= threshold || since < 0; };
    auto send = [&] {
        lastTargets_ = targets;
        lastContact_ = now;
        unsent_ = false;
        return Action::send;
    };
    auto heartbeat = [&] {
        lastContact_ = now;
        return Action::heartbeat;
    };

    if (!commanded(targets)) {
        if ((lastTargets_ && commanded(*lastTargets_)) || (status && !status->manualFans.empty())) return send();
        if (passed(watched ? watchedHeartbeat : idleHeartbeat)) return heartbeat();
        return Action::none;
    }
    const bool fuseHolds = status && status->fuseUntil && *status->fuseUntil > now;
    const bool differs = !lastTargets_ || differ(targets, *lastTargets_);
    const bool changed = differs || (!fuseHolds && status && status->manualFans.empty());
    if (changed || unsent_) {
        // While the fuse refuses targets, a changed command goes out at the
        // heartbeat pace; so do targets the helper refused, until it takes them.
        const bool paced = lastTargets_ && (fuseHolds || (unsent_ && !differs));
        if (paced && !passed(manualHeartbeat)) return Action::none;
        return send();
    }
    if (passed(manualHeartbeat)) return heartbeat();
    return Action::none;
}
