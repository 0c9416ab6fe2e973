#pragma once
// The temperatures of one read, with its date.

#include <optional>
#include <vector>

#include "Quellis/readings/SensorReading.h"
#include "Quellis/support/Date.h"
#include "platform/json/Json.h"

struct ThermalSnapshot {
    std::vector<SensorReading> readings;  // in the order the reader produced them
    Date date;

    // The highest temperature of a group; for hottest, of cpu, gpu and soc.
    std::optional<double> value(SensorGroup group) const;
    // The groups, in case order, for which value gives a temperature.
    std::vector<SensorGroup> groups() const;

    bool operator==(const ThermalSnapshot&) const = default;
};

// Dates are written as ISO-8601 texts, the form both programs use.
void to_json(Json& json, const ThermalSnapshot& snapshot);
void from_json(const Json& json, ThermalSnapshot& snapshot);
