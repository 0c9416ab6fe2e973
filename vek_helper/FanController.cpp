#include "vek_helper/FanController.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "Quellis/protocol/HelperInfo.h"
#include "Quellis/smc/SMCError.h"
#include "vek_helper/HelperLines.h"

namespace vek {

namespace {

std::string fanKey(std::int64_t fan, std::string_view suffix) {
    std::string key = "F" + std::to_string(fan);
    key += suffix;
    return key;
}

std::string setCode(std::int64_t fan, const SMCError& error) {
    return "set:" + std::to_string(fan) + ":" + error.description();
}

// Applying targets looks at each fan's range alone, a re-assert at its mode
// alone: every key read is a round trip to the SMC.
constexpr FanReader::Keys rangeOnly{.speed = false, .range = true, .target = false, .mode = false};
constexpr FanReader::Keys modeOnly{.speed = false, .range = false, .target = false, .mode = true};

template <typename Duration = Date::duration>
Duration seconds(double count) {
    return std::chrono::duration_cast<Duration>(Seconds(count));
}

}  // namespace

FanController::FanController(std::string clientCheck, const Clock& clock, HelperLogSink log)
    : clock_(clock),
      log_(std::move(log)),
      smc_(std::make_shared<const SMC>()),
      writer_(),
      fans_(smc_),
      sensors_(smc_, SensorReader::Sources::live(clock_)),
      fuse_(smc_),
      hasTestKey_(smc_->has("Ftst")),
      lastHeartbeat_(clock_.monotonic()) {
    status_.version = std::string(HelperInfo::version);
    status_.clientCheck = std::move(clientCheck);
    log_(HelperLines::start(fans_.count(), sensors_.discoveredKeys(), hasTestKey_));
    releaseAll(ReleaseReason::start);
}

std::optional<std::string> FanController::apply(const std::vector<FanTarget>& targets) {
    const Monotonic now = clock_.monotonic();
    lastHeartbeat_ = now;
    auto fuseCode = [this] {
        return "fuse:" + HelperLines::whole(status_.fuseCelsius.value_or(HelperInfo::fuseCelsius));
    };
    if (fuseHoldEnds_ && *fuseHoldEnds_ > now) {
        releaseAll(std::nullopt);
        return fuseCode();
    }
    if (fuseHoldEnds_) {
        // The hold is over, but the machine may still be as hot: look as the
        // tick does before any fan is set, instead of running manual until it trips again.
        fuseHoldEnds_.reset();
        status_.fuseUntil.reset();
        if (const auto celsius = fuse_.hottest(); celsius && *celsius >= HelperInfo::fuseCelsius) {
            tripFuse(*celsius);
            return fuseCode();
        }
    }
    status_.fuseUntil.reset();

    const std::vector<FanState> read = fans_.fans(rangeOnly);
    for (const FanTarget& target : targets) {
        const auto fan =
            std::find_if(read.begin(), read.end(), [&](const FanState& state) { return state.index == target.fan; });
        if (fan == read.end()) continue;
        if (!target.rpm || fan->maximum <= 0) {
            release(target.fan);
            continue;
        }
        // A speed that is not a number cools rather than stops.
        double rpm = std::isnan(*target.rpm) ? fan->maximum : *target.rpm;
        if (rpm < fan->minimum) rpm = fan->minimum;
        if (rpm > fan->maximum) rpm = fan->maximum;
        try {
            setManual(target.fan, rpm);
            targets_[target.fan] = rpm;
        } catch (const SMCError& error) {
            const std::string code = setCode(target.fan, error);
            status_.lastError = code;
            log_(HelperLines::setFailed(target.fan, error.description()));
            release(target.fan);
            // setManual may have raised "Ftst" before failing; with nothing held
            // it goes back to 0 like every other release of the last fan.
            if (targets_.empty()) writeTestKey(0);
            return code;
        }
    }
    if (targets_.empty()) writeTestKey(0);
    syncManualFans();
    return std::nullopt;
}

void FanController::tick() {
    retryReleases();
    if (targets_.empty()) return;

    if (clock_.monotonic() - lastHeartbeat_ > seconds<Monotonic::duration>(HelperInfo::watchdogSeconds)) {
        releaseAll(ReleaseReason::watchdog);
        return;
    }

    if (const auto celsius = fuse_.hottest(); celsius && *celsius >= HelperInfo::fuseCelsius) {
        tripFuse(*celsius);
        return;
    }

    for (const FanState& fan : fans_.fans(modeOnly)) {
        const auto held = targets_.find(fan.index);
        if (held == targets_.end()) continue;
        if (!fan.manual) {
            ++status_.reverts;
            log_(HelperLines::reasserted(fan.index));
        }
        try {
            if (hasTestKey_) writer_.writeUInt8("Ftst", 1);
            writer_.writeUInt8(fanKey(fan.index, "Md"), 1);
            writer_.writeFloat(fanKey(fan.index, "Tg"), static_cast<float>(held->second));
        } catch (const SMCError& error) {
            status_.lastError = setCode(fan.index, error);
        }
    }
}

void FanController::releaseAll(std::optional<ReleaseReason> reason) {
    const bool wasHolding = !targets_.empty();
    // Best effort: a failing fan does not stop the others.
    for (std::int64_t fan = 0; fan < fans_.count(); ++fan) giveBack(fan);
    writeTestKey(0);
    targets_.clear();
    syncManualFans();
    if (reason && (wasHolding || *reason == ReleaseReason::start)) {
        log_(HelperLines::released(*reason, status_.fuseCelsius.value_or(HelperInfo::fuseCelsius)));
    }
}

void FanController::setManual(std::int64_t fan, double rpm) {
    if (hasTestKey_) writer_.writeUInt8("Ftst", 1);
    writer_.writeUInt8(fanKey(fan, "Md"), 1);
    writer_.writeFloat(fanKey(fan, "Tg"), static_cast<float>(rpm));
    releasesPending_.erase(fan);  // held again: the tick sees to it
}

void FanController::release(std::int64_t fan) {
    // The fan is no longer held either way.
    giveBack(fan);
    targets_.erase(fan);
    syncManualFans();
}

void FanController::giveBack(std::int64_t fan) {
    try {
        writer_.writeUInt8(fanKey(fan, "Md"), 0);
        releasesPending_.erase(fan);
    } catch (const SMCError& error) {
        // A fan left manual with nobody holding it would stay so for good.
        if (releasesPending_.insert(fan).second) log_(HelperLines::releaseFailed(fan, error.description()));
    }
}

void FanController::retryReleases() {
    for (auto fan = releasesPending_.begin(); fan != releasesPending_.end();) {
        try {
            writer_.writeUInt8(fanKey(*fan, "Md"), 0);
            fan = releasesPending_.erase(fan);
        } catch (const SMCError&) {
            ++fan;  // logged when it first failed
        }
    }
}

void FanController::tripFuse(double celsius) {
    fuseHoldEnds_ = clock_.monotonic() + seconds<Monotonic::duration>(HelperInfo::fuseHoldSeconds);
    status_.fuseUntil = clock_.now() + seconds(HelperInfo::fuseHoldSeconds);
    status_.fuseCelsius = celsius;
    releaseAll(ReleaseReason::fuse);
}

void FanController::writeTestKey(std::uint8_t value) {
    if (!hasTestKey_) return;
    try {
        writer_.writeUInt8("Ftst", value);
    } catch (const SMCError&) {
    }
}

void FanController::syncManualFans() {
    status_.manualFans.clear();
    status_.manualFans.reserve(targets_.size());
    for (const auto& [fan, rpm] : targets_) status_.manualFans.push_back(fan);
}

}  // namespace vek
