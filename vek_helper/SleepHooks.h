#pragma once
// Gives the fans back to macOS before the machine sleeps: registered for the
// machine's system-power messages, it releases every fan on will-sleep and then
// allows the sleep, and allows a can-sleep query at once. Runs on the main queue.

#include <asio/posix/stream_descriptor.hpp>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/power/SystemPower.h"
#include "vek_helper/FanController.h"
#include "vek_helper/MainQueue.h"

namespace vek {

class SleepHooks {
public:
    // Registers with the machine; none when it gives no notification stream (the
    // helper then runs without sleep hooks).
    static std::unique_ptr<SleepHooks> start(MainQueue& mainQueue, FanController& controller);
    SleepHooks(const SleepHooks&) = delete;
    SleepHooks& operator=(const SleepHooks&) = delete;

private:
    SleepHooks(MainQueue& mainQueue, FanController& controller) : controller_(controller), input_(mainQueue) {}
    void powerMessage(std::uint32_t messageType, std::intptr_t argument);
    void wait();

    FanController& controller_;
    std::optional<power::SystemPowerClient> client_;  // rootPort and notifyPort in one
    asio::posix::stream_descriptor input_;
};

}  // namespace vek
