#pragma once
// One temperature of one read.

#include <cstdint>
#include <optional>
#include <string>

#include "Quellis/readings/SensorGroup.h"
#include "platform/json/Json.h"

struct SensorReading {
    enum class Source : std::uint8_t { smc, hid };

    std::string id;  // unique within one snapshot
    SensorGroup group = SensorGroup::cpu;
    double celsius = 0;
    Source source = Source::smc;
    std::optional<std::int64_t> number;  // position among the sensors of its group

    // The display label, such as "CPU 3" or the localized NAND title with " (2)".
    std::string label() const;

    bool operator==(const SensorReading&) const = default;
};

void to_json(Json& json, const SensorReading& reading);
void from_json(const Json& json, SensorReading& reading);
