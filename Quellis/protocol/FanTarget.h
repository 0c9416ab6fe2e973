#pragma once
// What the application wants from one fan.

#include <cstdint>
#include <optional>

#include "platform/json/Json.h"

struct FanTarget {
    std::int64_t fan = 0;       // the fan's SMC index, from 0
    std::optional<double> rpm;  // none gives the fan back to macOS

    bool operator==(const FanTarget&) const = default;
};

// {"fan":0,"rpm":2400}; "rpm" is left out when none and read as none when absent or null.
void to_json(Json& json, const FanTarget& target);
void from_json(const Json& json, FanTarget& target);
