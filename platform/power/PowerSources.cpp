#include "platform/power/PowerSources.h"

namespace power {

namespace {

bool isPowerEvent(const nlohmann::json& message) {
    const auto event = message.find("event");
    return event != message.end() && *event == "power";
}

std::optional<bool> batteryProvides(const nlohmann::json& message) {
    const auto source = message.find("source");
    if (source == message.end() || !source->is_string()) return std::nullopt;
    return *source == "battery";
}

}  // namespace

std::optional<std::string> providingPowerSourceType() {
    const auto answer = events::EventStream::query("power", "power");
    const auto onBattery = answer ? batteryProvides(*answer) : std::nullopt;
    if (!onBattery) return std::nullopt;
    return std::string(*onBattery ? batteryPower : acPower);
}

std::optional<PowerSourceNotifications> PowerSourceNotifications::create(Callback onChange) {
    PowerSourceNotifications notifications(std::move(onChange));
    // The current state comes first and is not a change.
    auto stream = events::EventStream::watch(
        {"power"}, [&](const nlohmann::json& message) { notifications.handle(message, false); });
    if (!stream) return std::nullopt;
    notifications.stream_ = std::move(*stream);
    return notifications;
}

bool PowerSourceNotifications::readAvailable() {
    return stream_.readAvailable([this](const nlohmann::json& message) { handle(message, true); });
}

void PowerSourceNotifications::handle(const nlohmann::json& message, bool notify) {
    if (!isPowerEvent(message)) return;
    const auto battery = batteryProvides(message);
    if (!battery) return;
    onBattery_ = *battery;
    if (notify && onChange_) onChange_(onBattery_);
}

}  // namespace power
