#pragma once
// The helper's state as it reports it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Quellis/support/Date.h"
#include "platform/json/Json.h"

struct HelperStatus {
    std::string version;                   // the helper's HelperInfo::version
    std::vector<std::int64_t> manualFans;  // fans held in manual mode, ascending
    std::optional<Date> fuseUntil;         // until when a tripped fuse refuses targets
    std::optional<double> fuseCelsius;     // the temperature that tripped it
    std::int64_t reverts = 0;              // how often macOS took a held fan back
    std::optional<std::string> lastError;  // the last failed fan write, as an error code
    std::string clientCheck;               // "certificate" or "identifier"

    bool operator==(const HelperStatus&) const = default;
};

// Optional fields are left out when none (never null) and read as none when absent or
// null; keys the record does not know are ignored. Dates are whole-second ISO-8601 texts.
void to_json(Json& json, const HelperStatus& status);
void from_json(const Json& json, HelperStatus& status);
