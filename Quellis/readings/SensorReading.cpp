/*
 * Builds a reading's display label and codes the reading as JSON. SMC readings are labeled by
 * group and number, with Wi-Fi using its full title. Other readings are labeled from their id:
 * NAND and gas-gauge ids get localized titles, and a " #n" tail becomes a parenthesized suffix.
 */
#include "Quellis/readings/SensorReading.h"

#include "Quellis/l10n/L10n.h"

namespace {

std::string numbered(const SensorReading& reading) {
    // A reading without a number is shown as number 1, e.g. "CPU 1".
    return reading.group.shortTitle() + " " + std::to_string(reading.number.value_or(1));
}

}  // namespace

std::string SensorReading::label() const {
    if (source == Source::smc) {
        if (group == SensorGroup::wifi) {
            // A single or unnumbered Wi-Fi sensor gets the title alone; number 2 gives the title
            // followed by " 2".
            if (!number || *number == 1) return group.title();
            return group.title() + " " + std::to_string(*number);
        }
        return numbered(*this);
    }
    std::string suffix;
    // rfind takes the last " #", so an id ending in " #2" gets " (2)" whatever precedes it.
    if (const auto mark = id.rfind(" #"); mark != std::string::npos) suffix = " (" + id.substr(mark + 2) + ")";
    std::string base;
    if (id.starts_with("NAND")) {
        base = L10n::text("sensor.nand");
    } else if (id.starts_with("gas gauge")) {
        base = L10n::text("sensor.batteryGauge");
    } else {
        base = numbered(*this);
    }
    return base + suffix;
}

void to_json(Json& json, const SensorReading& reading) {
    json = Json{{"id", reading.id},
                {"group", reading.group},
                {"celsius", JsonWrite::number(reading.celsius, "celsius")},
                {"source", reading.source == SensorReading::Source::smc ? "smc" : "hid"}};
    if (reading.number) json["number"] = *reading.number;
}

void from_json(const Json& json, SensorReading& reading) {
    using namespace JsonRead;
    object(json, "reading");
    SensorReading result;
    result.id = text(required(json, "id"), "id");
    result.group = decodeSensorGroup(required(json, "group"));
    result.celsius = number(required(json, "celsius"), "celsius");
    // The source must be exactly "smc" or "hid", the two texts to_json writes.
    const auto source = text(required(json, "source"), "source");
    if (source == "smc") {
        result.source = SensorReading::Source::smc;
    } else if (source == "hid") {
        result.source = SensorReading::Source::hid;
    } else {
        throw DecodeError("unknown reading source \"" + source + "\"");
    }
    if (const auto* number = optional(json, "number")) result.number = integer(*number, "number");
    reading = std::move(result);
}
