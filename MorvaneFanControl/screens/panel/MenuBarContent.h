#pragma once
// What the menu-bar panel shows, computed from the model's readings; the panel
// only lays these out and paints them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "MorvaneFanControl/core/helper/HelperState.h"
#include "Quellis/control/FanCommand.h"
#include "Quellis/profiles/Profile.h"
#include "Quellis/readings/FanState.h"
#include "Quellis/readings/SensorGroup.h"
#include "Quellis/readings/ThermalSnapshot.h"

namespace morvane::MenuBarContent {

// "control.system", or "control.manual" with the formatted percentage.
std::string controlText(const FanCommand& command);

struct Tile {
    SensorGroup group;
    std::string title;
    std::optional<double> celsius;
    std::string value;  // "-" without a reading
    std::string tooltip;
    bool operator==(const Tile&) const = default;
};
// cpu, gpu and soc, in this order.
std::vector<Tile> tiles(const ThermalSnapshot& snapshot);

struct FanRow {
    std::int64_t index;
    std::string name;
    double percent;  // share of the fan's range
    bool turning;    // the bar's fill shows only while the fan turns
    std::string tooltip;
    std::string speed;
    bool operator==(const FanRow&) const = default;
};
std::vector<FanRow> fanRows(const std::vector<FanState>& fans);

// The smallest fill of a speed bar, so that a slow fan still shows one.
inline constexpr double minimumFill = 4;
// The fill's width in a track of the given width.
double fillWidth(double track, double percent);

struct ProfileRow {
    std::string id;
    std::string symbol;
    std::string name;
    bool active;
    bool operator==(const ProfileRow&) const = default;
};
// The built-ins first, then the custom profiles in their stored order; only
// the profile in force is active.
std::vector<ProfileRow> profileRows(const std::vector<Profile>& custom, const std::string& activeID);

struct InstallButton {
    bool enabled;  // off while the installer runs
    bool operator==(const InstallButton&) const = default;
};
// Only for a helper that is missing, outdated or failed; none while checking
// or ready.
std::optional<InstallButton> installButton(const HelperState& state, bool installing);

}  // namespace morvane::MenuBarContent
