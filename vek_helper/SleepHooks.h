#pragma once
// Gives the fans back to macOS before the machine sleeps: registered for the
// machine's system-power messages, it releases every fan on will-sleep and then
// allows the sleep, and allows a can-sleep query at once. Runs on the main queue.
//
// A helper that cannot watch for sleep says so in its log and registers again
// on later ticks, first after retryFirst, then after twice as long each time,
// at most retryLongest apart; the same when the machine ends the stream. Until
// then the watchdog and the fuse still give the fans back.

#include <asio/posix/stream_descriptor.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Quellis/support/Clock.h"
#include "platform/power/SystemPower.h"
#include "vek_helper/FanController.h"
#include "vek_helper/HelperLog.h"
#include "vek_helper/MainQueue.h"

namespace vek {

class SleepHooks {
public:
    // The machine's system-power notifications as the hooks use them (see
    // power::SystemPowerClient, which gives them in the helper).
    class Notices {
    public:
        virtual ~Notices() = default;
        virtual int fd() const = 0;
        // Hands what arrived to the callback; false once the machine went away.
        virtual bool readAvailable() = 0;
        virtual bool allowPowerChange(std::intptr_t argument) = 0;
    };
    // Registers the callback with the machine; none when it gives no notification stream.
    using Source =
        std::function<std::unique_ptr<Notices>(power::SystemPowerClient::Callback, events::EventStream::Malformed)>;
    // The machine's own system power.
    static Source systemPower();

    static constexpr std::chrono::seconds retryFirst{2};
    static constexpr std::chrono::seconds retryLongest{60};

    // Registers now; on failure logs so and retries from tick.
    static std::unique_ptr<SleepHooks> start(MainQueue& mainQueue, FanController& controller,
                                             const Clock& clock = Clock::system(), Source source = systemPower(),
                                             HelperLogSink log = helperLog);
    SleepHooks(const SleepHooks&) = delete;
    SleepHooks& operator=(const SleepHooks&) = delete;

    // Called on every tick of the main queue: registers again once the back-off has passed.
    void tick();
    // Whether the machine's notifications are being watched now.
    bool watching() const { return notices_ != nullptr; }

private:
    SleepHooks(MainQueue& mainQueue, FanController& controller, const Clock& clock, Source source, HelperLogSink log);
    bool registerNow();
    // The watch was lost (or never made): logged, and the first retry scheduled.
    void lost();
    void powerMessage(std::uint32_t messageType, std::intptr_t argument);
    void wait();

    FanController& controller_;
    const Clock& clock_;
    Source source_;
    HelperLogSink log_;
    std::unique_ptr<Notices> notices_;  // rootPort and notifyPort in one
    asio::posix::stream_descriptor input_;
    std::chrono::steady_clock::duration retryAfter_ = retryFirst;
    std::optional<Monotonic> retryAt_;  // while set, not watching
    // Sleeps asked about while registering, allowed once it returns.
    std::vector<std::intptr_t> allowLater_;
};

}  // namespace vek
