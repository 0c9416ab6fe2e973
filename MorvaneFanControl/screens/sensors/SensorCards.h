#pragma once
// The sensors screen's content apart from its widgets: one card per group
// with a reading, its readings hottest first, and the texts of one tile.

#include <string>
#include <vector>

#include "Quellis/readings/SensorGroup.h"
#include "Quellis/readings/SensorReading.h"
#include "Quellis/readings/ThermalSnapshot.h"

namespace morvane::sensors {

struct GroupCard {
    SensorGroup group;
    std::optional<double> value;          // the group's highest reading
    std::vector<SensorReading> readings;  // hottest first; equal ones in snapshot order

    bool operator==(const GroupCard&) const = default;
};

// The cards in group order (cpu ... chassis); never one for hottest.
std::vector<GroupCard> groupCards(const ThermalSnapshot& snapshot);

// "48.3 °C" on the tile.
std::string tileTemperature(const SensorReading& reading);
// "CPU 3 · SMC Tp01: 48.26 °C".
std::string tileTooltip(const SensorReading& reading);

// The readings grid: columns of at least 190 points, 10 apart.
inline constexpr int tileMinimumWidth = 190;
inline constexpr int tileColumnSpacing = 10;

}  // namespace morvane::sensors
