#include "MorvaneFanControl/core/settings/SettingsStore.h"

#include <QtGlobal>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "MorvaneFanControl/core/services/Telemetry.h"
#include "MorvaneFanControl/core/settings/SettingsWriter.h"
#include "MorvaneFanControl/core/support/UserFile.h"
#include "MorvaneFanControl/core/support/UserFolders.h"

namespace morvane {

namespace SettingsStore {

std::filesystem::path folder() { return UserFolders::applicationSupport() / "Morvane Fan Control"; }

std::filesystem::path file() { return folder() / "settings.json"; }

namespace {

// The whole file into bytes; none on success, else why it could not be read.
std::optional<std::string> contents(const std::filesystem::path& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string(std::strerror(errno));
    std::stringstream read;
    read << in.rdbuf();
    if (in.bad()) return std::string("read error");
    bytes = std::move(read).str();
    return std::nullopt;
}

Reading loadOne(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error) && !error) return {};
    std::string bytes;
    if (auto failure = contents(path, bytes)) return {Settings(), "cannot be read: " + *failure};
    const auto json = Json::parse(bytes, nullptr, false);
    if (json.is_discarded()) return {Settings(), bytes.empty() ? "is empty" : "is not JSON"};
    if (!json.is_object()) return {Settings(), "is not a JSON object"};
    return {Settings::decode(json), std::nullopt};
}

}  // namespace

Reading load(const std::filesystem::path& path) {
    Reading reading = loadOne(path);
    if (!reading.unreadable) return reading;
    std::error_code error;
    if (const auto previous = previousCopy(path); std::filesystem::exists(previous, error)) {
        if (Reading kept = loadOne(previous); !kept.unreadable) return kept;
    }
    return reading;
}

Settings read(const std::filesystem::path& path) { return load(path).settings; }

std::filesystem::path unreadableCopy(const std::filesystem::path& file) {
    return file.parent_path() / (file.stem().string() + ".unreadable" + file.extension().string());
}

std::filesystem::path previousCopy(const std::filesystem::path& file) {
    return file.parent_path() / (file.stem().string() + ".previous" + file.extension().string());
}

bool keepUnreadable(const std::filesystem::path& file, std::string_view why, Telemetry& telemetry) {
    const auto copy = unreadableCopy(file);
    std::string bytes;
    std::optional<std::string> failure;
    if (contents(file, bytes)) {
        // Bytes that cannot be read cannot be copied, but the file can be moved
        // aside whole, as it is.
        std::error_code error;
        std::filesystem::rename(file, copy, error);
        if (error && error != std::errc::no_such_file_or_directory) failure = error.message();
    } else {
        failure = UserFile::write(copy, bytes);
    }
    std::string message = file.filename().string() + " " + std::string(why) + "; ";
    message += failure ? "could not keep it as " + copy.filename().string() + ": " + *failure
                       : "kept as " + copy.filename().string() + " before the defaults replace it";
    qWarning("Settings: %s", message.c_str());
    telemetry.event(TelemetryEvent::error("settings_read", message));
    return !failure;
}

std::string encode(const Settings& settings) {
    // nlohmann's objects keep their keys sorted, nested ones too.
    const Json json = settings;
    return json.dump(2) + "\n";
}

void save(const Settings& settings) { save(settings, file(), Telemetry::shared()); }

void save(const Settings& settings, const std::filesystem::path& path, Telemetry& telemetry) {
    SettingsWriter(path, telemetry).save(settings);
}

}  // namespace SettingsStore

}  // namespace morvane
