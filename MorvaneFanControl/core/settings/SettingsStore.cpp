#include "MorvaneFanControl/core/settings/SettingsStore.h"

#include <fstream>
#include <sstream>

#include "MorvaneFanControl/core/services/Telemetry.h"
#include "MorvaneFanControl/core/support/UserFile.h"
#include "MorvaneFanControl/core/support/UserFolders.h"

namespace morvane {

namespace SettingsStore {

std::filesystem::path folder() { return UserFolders::applicationSupport() / "Morvane Fan Control"; }

std::filesystem::path file() { return folder() / "settings.json"; }

Settings read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Settings();
    std::stringstream bytes;
    bytes << in.rdbuf();
    const auto json = Json::parse(bytes.str(), nullptr, false);
    if (!json.is_object()) return Settings();
    return Settings::decode(json);
}

std::string encode(const Settings& settings) {
    // nlohmann's objects keep their keys sorted, nested ones too.
    const Json json = settings;
    return json.dump(2) + "\n";
}

void save(const Settings& settings) { save(settings, file(), Telemetry::shared()); }

void save(const Settings& settings, const std::filesystem::path& path, Telemetry& telemetry) {
    std::optional<std::string> failure;
    try {
        failure = UserFile::write(path, encode(settings));
    } catch (const EncodeError& error) {
        failure = error.what();
    } catch (const nlohmann::json::exception& error) {
        failure = error.what();
    }
    if (failure) telemetry.event(TelemetryEvent::error("settings_save", *failure));
}

}  // namespace SettingsStore

}  // namespace morvane
