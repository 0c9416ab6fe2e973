#pragma once
// Power sources of the simulated machine: which source provides power now, and
// notifications when the power sources change (see EventStream.h for the wire).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/events/EventStream.h"

namespace power {

inline constexpr std::string_view batteryPower = "Battery Power";
inline constexpr std::string_view acPower = "AC Power";

// "Battery Power" or "AC Power" for the source providing power now; none when
// no machine answers.
std::optional<std::string> providingPowerSourceType();

// Calls onChange(onBattery) on every change of the power sources; the value may
// be unchanged. No thread of its own: watch fd() and call readAvailable().
class PowerSourceNotifications {
public:
    using Callback = std::function<void(bool onBattery)>;

    // None when no machine answers. Messages that were skipped go to malformed
    // (see EventStream.h).
    static std::optional<PowerSourceNotifications> create(Callback onChange,
                                                          events::EventStream::Malformed malformed = {});

    int fd() const { return stream_.fd(); }
    // False once the machine went away; no more notifications come then.
    bool readAvailable();
    // Whether the battery provides power, as the last notification said.
    bool onBattery() const { return onBattery_; }

private:
    explicit PowerSourceNotifications(Callback onChange) : onChange_(std::move(onChange)) {}
    void handle(const Json& message, bool notify);

    events::EventStream stream_;
    Callback onChange_;
    bool onBattery_ = false;
};

}  // namespace power
