/*
 * Tells whether mains or the battery provides power, either by a one-off query of the machine's
 * "power" event or by watching the event stream. Both paths read the message through
 * batteryProvides, which throws DecodeError unless source is exactly "battery" or "mains".
 */
#include "platform/power/PowerSources.h"

namespace power {

namespace {

// Whether a power event says the battery provides power.
bool batteryProvides(const Json& message) {
    const std::string source = JsonRead::text(JsonRead::required(message, "source"), "source");
    if (source != "battery" && source != "mains") throw DecodeError("source: expected \"battery\" or \"mains\"");
    return source == "battery";
}

}  // namespace

std::optional<std::string> providingPowerSourceType() {
    const auto answer = events::EventStream::query("power", "power");
    // A failed query and a malformed answer both give none, since decoded turns the DecodeError
    // into none.
    const auto onBattery = answer ? JsonRead::decoded([&] { return batteryProvides(*answer); }) : std::nullopt;
    if (!onBattery) return std::nullopt;
    return std::string(*onBattery ? batteryPower : acPower);
}

std::optional<PowerSourceNotifications> PowerSourceNotifications::create(Callback onChange,
                                                                         events::EventStream::Malformed malformed) {
    PowerSourceNotifications notifications(std::move(onChange));
    // The current state comes first and is not a change.
    auto stream = events::EventStream::watch(
        {"power"}, [&](const Json& message) { notifications.handle(message, false); }, std::move(malformed));
    if (!stream) return std::nullopt;
    notifications.stream_ = std::move(*stream);
    return notifications;
}

bool PowerSourceNotifications::readAvailable() {
    return stream_.readAvailable([this](const Json& message) { handle(message, true); });
}

void PowerSourceNotifications::handle(const Json& message, bool notify) {
    // Other events are ignored. A malformed power message throws out of handle before the
    // assignment, so onBattery_ keeps its last value.
    if (events::eventName(message) != "power") return;
    onBattery_ = batteryProvides(message);
    if (notify && onChange_) onChange_(onBattery_);
}

}  // namespace power
