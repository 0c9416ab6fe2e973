#pragma once
// What the application and the helper must agree on.

#include <array>
#include <cstdint>
#include <string_view>

namespace HelperInfo {

inline constexpr std::string_view machService = "dev.morvane.fancontrol.helper";
inline constexpr std::string_view label = machService;
// The code-signing identifier of the application: the only client the helper accepts.
inline constexpr std::string_view appIdentifier = "dev.morvane.fancontrol";
// Target paths; SystemPaths::resolve places them in the machine's root.
inline constexpr std::string_view installedPath = "/Library/PrivilegedHelperTools/dev.morvane.fancontrol.helper";
inline constexpr std::string_view plistPath = "/Library/LaunchDaemons/dev.morvane.fancontrol.helper.plist";
// Where the helper's standard error goes: the job description's StandardErrorPath.
inline constexpr std::string_view logPath = "/Library/Logs/MorvaneFanControl/helper.log";

// The protocol version the helper reports, and the older ones the application still serves.
inline constexpr std::string_view version = "2";
inline constexpr std::array<std::string_view, 1> compatibleVersions{"2"};

// The helper releases all fans when no apply or status call came for longer than this.
inline constexpr double watchdogSeconds = 10;
// The hottest temperature (°C) that trips the helper's fuse, and how long it then refuses targets.
inline constexpr double fuseCelsius = 100;
inline constexpr double fuseHoldSeconds = 120;

enum class Compatibility : std::uint8_t { current, older, incompatible };

// current for our own version, older for one of compatibleVersions, else incompatible.
Compatibility compatibility(std::string_view version);

}  // namespace HelperInfo
