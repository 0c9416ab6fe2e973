#include "MorvaneFanControl/core/settings/SettingsStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QtGlobal>
#include <algorithm>
#include <cctype>

#include "MorvaneFanControl/core/services/Telemetry.h"
#include "MorvaneFanControl/core/settings/SettingsWriter.h"
#include "MorvaneFanControl/core/support/UserFile.h"
#include "MorvaneFanControl/core/support/UserFolders.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileRead.h"

namespace morvane {

namespace SettingsStore {

std::filesystem::path folder() { return UserFolders::applicationSupport() / "Morvane Fan Control"; }

std::filesystem::path file() { return folder() / "settings.json"; }

namespace {

// Why the file at path cannot be used as a settings file; none when it reads
// (bytes then hold it) or is missing (bytes stay empty).
std::optional<std::string> contents(const std::filesystem::path& path, std::string& bytes) {
    // A link is read only where a save may write through it.
    if (auto refused = files::linkRefusal(path)) return *refused;
    auto read = files::readRegular(path, largestFile);
    if (read.problem == files::FileRead::Problem::missing) return std::nullopt;
    if (!read.ok()) return std::move(read.why);
    bytes = std::move(read.bytes);
    return std::nullopt;
}

Reading loadOne(const std::filesystem::path& path) {
    std::string bytes;
    if (auto failure = contents(path, bytes)) return {Settings(), std::move(*failure)};
    struct stat status {};
    if (bytes.empty() && ::lstat(path.c_str(), &status) != 0) return {};  // a first start
    std::string whyNot;
    const auto json = JsonRead::parse(bytes, whyNot, {.bytes = largestFile, .depth = deepestNesting});
    if (!json) return {Settings(), std::move(whyNot)};
    if (!json->is_object()) return {Settings(), "is not a JSON object"};
    return {Settings::decode(*json), std::nullopt};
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
    namespace fs = std::filesystem;
    const auto copy = unreadableCopy(file);
    std::optional<std::string> failure;
    std::error_code error;
    // An older copy gives way to the newest one; a folder in the way stays and
    // keeps the file from being written over.
    if (fs::is_symlink(copy, error) || (fs::exists(copy, error) && !fs::is_directory(copy, error))) {
        fs::remove(copy, error);
    }
    std::string bytes;
    struct stat status {};
    if (!contents(file, bytes) && ::lstat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        // A regular file of bounded size is copied, readable by no more users
        // than the file itself, and stays for the save to replace.
        failure = files::writeAtomically(copy, bytes, fs::perms(status.st_mode & 0600));
    } else {
        // Anything else (a link, a FIFO, a folder, a file too large or that
        // cannot be read) is moved aside whole, as it is: nothing is copied.
        fs::rename(file, copy, error);
        if (error && error != std::errc::no_such_file_or_directory) failure = error.message();
    }
    std::string message = file.filename().string() + " " + std::string(why) + "; ";
    message += failure ? "could not keep it as " + copy.filename().string() + ": " + *failure
                       : "kept as " + copy.filename().string() + " before the defaults replace it";
    qWarning("Settings: %s", message.c_str());
    telemetry.event(TelemetryEvent::error("settings_read", message));
    return !failure;
}

void removeLeftovers(const std::filesystem::path& file) {
    // Only names the atomic write makes: the file's name, a dot, six letters or digits.
    const std::string prefix = file.filename().string() + ".";
    const auto ours = [&](const std::string& name) {
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) return false;
        return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                           [](unsigned char c) { return std::isalnum(c) != 0; });
    };
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (!ours(name)) continue;
        // A regular file of this user, looked at without following a link.
        struct stat status {};
        if (::lstat(entry.path().c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
            continue;
        }
        if (::unlink(entry.path().c_str()) == 0) qInfo("Settings: removed %s, left by a save cut short", name.c_str());
    }
}

std::string encode(const Settings& settings) {
    // nlohmann's objects keep their keys sorted, nested ones too.
    return encodeSettings(settings, [](const Profile& profile) { return asElement(Json(profile)); });
}

void save(const Settings& settings) { save(settings, file(), Telemetry::shared()); }

void save(const Settings& settings, const std::filesystem::path& path, Telemetry& telemetry) {
    SettingsWriter(path, telemetry).save(settings);
}

}  // namespace SettingsStore

}  // namespace morvane
