#pragma once
// The one writer of fan settings. Holds the speed the application asked for per
// fan, writes manual mode and target into the SMC, re-asserts them on every
// tick, and gives every fan back to macOS on watchdog, fuse, request, sleep,
// disconnect, termination and at start. Runs on the main queue only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Quellis/protocol/FanTarget.h"
#include "Quellis/protocol/HelperStatus.h"
#include "Quellis/sensors/FanReader.h"
#include "Quellis/sensors/SensorReader.h"
#include "Quellis/smc/SMC.h"
#include "Quellis/support/Clock.h"
#include "Quellis/support/Date.h"
#include "vek_helper/FuseThermometer.h"
#include "vek_helper/HelperLines.h"
#include "vek_helper/HelperLog.h"
#include "vek_helper/SMCWriter.h"

namespace vek {

class FanController {
public:
    // Opens the read and the write connection (raising SMCError when either
    // fails), discovers fans and sensors, logs the start line and releases every fan.
    explicit FanController(std::string clientCheck, const Clock& clock = Clock::system(),
                           HelperLogSink log = helperLog);
    FanController(const FanController&) = delete;
    FanController& operator=(const FanController&) = delete;

    // Holds the targets; none when every target was applied, else the reply code
    // ("fuse:<t>" or "set:<n>:<error>").
    [[nodiscard]] std::optional<std::string> apply(const std::vector<FanTarget>& targets);
    // The 2-second maintenance step: releases that did not take are written
    // again, then watchdog, fuse, re-assertion.
    void tick();
    // A status call from the application: feeds the watchdog.
    void heartbeat() { lastHeartbeat_ = clock_.monotonic(); }
    // Last apply or status call from the application (monotonic time).
    Monotonic lastHeartbeat() const { return lastHeartbeat_; }
    // What status reports; manualFans always lists the keys of targets, ascending.
    const HelperStatus& status() const { return status_; }
    // Every fan back to automatic; the reason goes into the log line (none: no line).
    void releaseAll(std::optional<ReleaseReason> reason);

    const std::map<std::int64_t, double>& targets() const { return targets_; }
    std::int64_t fanCount() const { return fans_.count(); }
    // Fans whose release write failed; each tick writes them again until it takes.
    const std::set<std::int64_t>& releasesPending() const { return releasesPending_; }

private:
    void setManual(std::int64_t fan, double rpm);
    void release(std::int64_t fan);
    // Writes automatic mode for the fan; a failure is remembered (and logged
    // once) for the ticks to retry.
    void giveBack(std::int64_t fan);
    void retryReleases();
    // The fuse trips: the hold starts now, every fan goes back.
    void tripFuse(double celsius);
    // Writes "Ftst" when the machine has it; a failure is ignored.
    void writeTestKey(std::uint8_t value);
    void syncManualFans();

    const Clock& clock_;
    HelperLogSink log_;
    std::shared_ptr<const SMC> smc_;
    SMCWriter writer_;
    FanReader fans_;
    SensorReader sensors_;  // its HID list is never reused
    FuseThermometer fuse_;
    bool hasTestKey_ = false;
    std::map<std::int64_t, double> targets_;  // held target rpm by fan index
    std::set<std::int64_t> releasesPending_;
    std::optional<Monotonic> fuseHoldEnds_;  // while set, status_.fuseUntil is its date
    Monotonic lastHeartbeat_;
    HelperStatus status_;

    // Lets the controller's tests lay a state that no operation reaches.
    friend struct FanControllerTestAccess;
};

}  // namespace vek
