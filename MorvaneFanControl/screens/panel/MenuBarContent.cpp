/*
 * Pure functions that turn model values into what the menu-bar panel shows: the command text,
 * three temperature tiles, one row per fan, the profile rows and the installer button. They keep
 * no state; each result type has a defaulted ==, which FanRowList uses to skip unchanged fan rows.
 */
#include "MorvaneFanControl/screens/panel/MenuBarContent.h"

#include <algorithm>

#include "MorvaneFanControl/core/theme/Format.h"
#include "Quellis/l10n/L10n.h"
#include "Quellis/profiles/BuiltInProfiles.h"

namespace morvane::MenuBarContent {

std::string controlText(const FanCommand& command) {
    // Any command with a percentage shows as manual; every other command shows "control.system".
    if (auto percent = command.percentage())
        return L10n::text("control.manual", {{"percent", Format::percent(*percent)}});
    return L10n::text("control.system");
}

std::vector<Tile> tiles(const ThermalSnapshot& snapshot) {
    std::vector<Tile> tiles;
    for (auto group : {SensorGroup::cpu, SensorGroup::gpu, SensorGroup::soc}) {
        const auto celsius = snapshot.value(group);
        const std::string title = SensorGroup(group).title();
        const std::string value = Format::celsius(celsius);
        // The tooltip joins the title and the formatted value with a colon.
        tiles.push_back({group, title, celsius, value, title + ": " + value});
    }
    return tiles;
}

std::vector<FanRow> fanRows(const std::vector<FanState>& fans) {
    std::vector<FanRow> rows;
    const auto count = static_cast<std::int64_t>(fans.size());
    for (const auto& fan : fans) {
        const double percent = fan.percent();
        // turning needs an rpm above 0; a NaN rpm compares false, so its bar shows no fill.
        rows.push_back({fan.index, fan.name(count), percent, fan.rpm > 0,
                        Format::rpm(fan.rpm) + ", " + Format::percent(percent), Format::rpmShort(fan.rpm)});
    }
    return rows;
}

// A track 120 wide at 50 percent gives 60; 0 percent still gives 4; there is no upper cap here,
// SpeedBar applies it.
double fillWidth(double track, double percent) { return std::max(track * percent / 100, minimumFill); }

std::vector<ProfileRow> profileRows(const std::vector<Profile>& custom, const std::string& activeID) {
    std::vector<ProfileRow> rows;
    auto add = [&](const Profile& profile) {
        rows.push_back({profile.id, std::string(profile.symbol()), profile.displayName(), profile.id == activeID});
    };
    for (const auto& profile : BuiltInProfiles::all()) add(profile);
    for (const auto& profile : custom) add(profile);
    return rows;
}

std::optional<InstallButton> installButton(const HelperState& state, bool installing) {
    switch (state.kind()) {
        case HelperState::Case::missing:
        case HelperState::Case::outdated:
        // The button shows for these three states and is disabled while the installer runs.
        case HelperState::Case::failed: return InstallButton{!installing};
        case HelperState::Case::unknown:
        case HelperState::Case::ready: return std::nullopt;
    }
    // Reached only for a value outside the listed cases.
    return std::nullopt;
}

}  // namespace morvane::MenuBarContent
