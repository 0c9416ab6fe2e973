/*
 * Finds the highest finite temperature per sensor group in one read and lists the groups that have
 * one. It codes the snapshot as JSON, with its date as ISO-8601 text.
 */
#include "Quellis/readings/ThermalSnapshot.h"

#include <cmath>

#include "Quellis/support/IsoDate.h"

std::optional<double> ThermalSnapshot::value(SensorGroup group) const {
    std::optional<double> highest;
    for (const auto& reading : readings) {
        // hottest has no readings of its own. It takes the cpu, gpu and soc readings, so CPU 70
        // and GPU 82 give 82.
        const bool counts = group == SensorGroup::hottest ? reading.group.isDriving() : reading.group == group;
        // A reading that is not a number is no temperature and must not hide the real ones.
        if (counts && std::isfinite(reading.celsius) && (!highest || reading.celsius > *highest))
            highest = reading.celsius;
    }
    return highest;
}

std::vector<SensorGroup> ThermalSnapshot::groups() const {
    std::vector<SensorGroup> present;
    for (const auto group : SensorGroup::allCases) {
        // Calls value once per case, so a group whose readings are all non-finite is left out.
        if (value(group)) present.push_back(group);
    }
    return present;
}

void to_json(Json& json, const ThermalSnapshot& snapshot) {
    json = Json{{"readings", snapshot.readings}, {"date", IsoDate::format(snapshot.date)}};
}

void from_json(const Json& json, ThermalSnapshot& snapshot) {
    using namespace JsonRead;
    object(json, "snapshot");
    ThermalSnapshot result;
    for (const auto& reading : array(required(json, "readings"), "readings")) {
        result.readings.push_back(reading.get<SensorReading>());
    }
    const auto date = IsoDate::parse(text(required(json, "date"), "date"));
    // A date text that does not parse throws instead of leaving a default date.
    if (!date) throw DecodeError("date: expected an ISO-8601 date such as 2026-03-01T12:00:05Z");
    result.date = *date;
    snapshot = std::move(result);
}
