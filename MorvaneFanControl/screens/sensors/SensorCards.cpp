/*
 * Turns a thermal snapshot into the sensor screen's per-group cards, each listing its readings
 * hottest first, and formats the temperature and tooltip texts of one reading tile.
 */
#include "MorvaneFanControl/screens/sensors/SensorCards.h"

#include <algorithm>

#include "Quellis/support/CFormat.h"

namespace morvane::sensors {

std::vector<GroupCard> groupCards(const ThermalSnapshot& snapshot) {
    std::vector<GroupCard> cards;
    for (SensorGroup group : snapshot.groups()) {
        // The hottest group gets no card of its own.
        if (group == SensorGroup::hottest) continue;
        GroupCard card{group, snapshot.value(group), {}};
        for (const SensorReading& reading : snapshot.readings)
            if (reading.group == group) card.readings.push_back(reading);
        // A stable sort keeps equal temperatures in snapshot order: readings of 50, 48 and 50 °C
        // become the first 50, then the second 50, then 48.
        std::stable_sort(card.readings.begin(), card.readings.end(),
                         [](const SensorReading& a, const SensorReading& b) { return a.celsius > b.celsius; });
        cards.push_back(std::move(card));
    }
    return cards;
}

std::string tileTemperature(const SensorReading& reading) { return CFormat::text("%.1f °C", reading.celsius); }

std::string tileTooltip(const SensorReading& reading) {
    // Any source other than hid is labelled "SMC".
    const char* source = reading.source == SensorReading::Source::hid ? "HID" : "SMC";
    // The tooltip shows two decimals where the tile shows one, e.g. 48.26 °C against "48.3 °C".
    return reading.label() + " · " + source + " " + reading.id + ": " + CFormat::text("%.2f", reading.celsius) + " °C";
}

}  // namespace morvane::sensors
