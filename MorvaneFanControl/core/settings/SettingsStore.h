#pragma once
// The settings file: "settings.json" in the folder "Morvane Fan Control" of
// the user's Application Support folder, pretty-printed with sorted keys and
// written atomically. A failed save is reported as the telemetry "error"
// event and never towards the caller.

#include <filesystem>
#include <string>

#include "MorvaneFanControl/core/settings/Settings.h"

namespace morvane {

class Telemetry;

namespace SettingsStore {

std::filesystem::path folder();
std::filesystem::path file();

// The settings in a file; the defaults when it is missing, unreadable, not
// JSON or not an object. Nothing is reported or written back.
Settings read(const std::filesystem::path& file = SettingsStore::file());

// Pretty-printed JSON with the keys of every object sorted.
std::string encode(const Settings& settings);

void save(const Settings& settings);
void save(const Settings& settings, const std::filesystem::path& file, Telemetry& telemetry);

}  // namespace SettingsStore

}  // namespace morvane
