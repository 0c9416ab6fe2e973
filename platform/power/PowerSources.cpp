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
    auto stream = events::EventStream::connect();
    if (!stream || !stream->send({{"op", "query"}, {"what", "power"}})) return std::nullopt;
    std::optional<bool> onBattery;
    stream->waitFor([&](const nlohmann::json& message) {
            if (isPowerEvent(message)) onBattery = batteryProvides(message);
        },
        isPowerEvent, events::answerTimeout);
    if (!onBattery) return std::nullopt;
    return std::string(*onBattery ? batteryPower : acPower);
}

std::optional<PowerSourceNotifications> PowerSourceNotifications::create(Callback onChange) {
    auto stream = events::EventStream::connect();
    if (!stream || !stream->send({{"op", "watch"}, {"topics", {"power"}}})) return std::nullopt;
    PowerSourceNotifications notifications(std::move(*stream), std::move(onChange));
    // The current state comes first and is not a change.
    const bool watching = notifications.stream_.waitFor(
        [&](const nlohmann::json& message) { notifications.handle(message, false); },
        [](const nlohmann::json& message) { return message.value("event", "") == "watching"; }, events::answerTimeout);
    if (!watching) return std::nullopt;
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
