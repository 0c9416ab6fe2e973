#pragma once
// One fan as read from the SMC.

#include <cstdint>
#include <string>

#include "platform/json/Json.h"

struct FanState {
    std::int64_t index = 0;  // as the SMC counts fans, from 0
    double rpm = 0;
    double minimum = 0;
    double maximum = 0;
    double target = 0;
    bool manual = false;

    // The current speed as a share of the fan's range, 0...100.
    double percent() const;
    // The speed in whole rpm for share p of the range (p clamped to 0...100).
    double rpmForPercent(double percent) const;
    // The display name when the machine has count fans.
    std::string name(std::int64_t count) const;

    bool operator==(const FanState&) const = default;
};

void to_json(Json& json, const FanState& fan);
void from_json(const Json& json, FanState& fan);
