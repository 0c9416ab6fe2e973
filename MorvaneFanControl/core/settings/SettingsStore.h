#pragma once
// The settings file: "settings.json" in the folder "Morvane Fan Control" of
// the user's Application Support folder, pretty-printed with sorted keys and
// written atomically. A failed save is reported as the telemetry "error"
// event and never towards the caller. A file that gave the defaults because it
// could not be read is kept beside it before anything is written over it.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "MorvaneFanControl/core/settings/Settings.h"

namespace morvane {

class Telemetry;

namespace SettingsStore {

// A larger file is not read as settings: it is kept as it is and the defaults serve.
inline constexpr std::size_t largestFile = 8u << 20;
// Arrays and objects nest a dozen levels deep in what the application writes;
// a file nested deeper than this is not read as settings either.
inline constexpr int deepestNesting = 32;

std::filesystem::path folder();
std::filesystem::path file();

// A settings file as read: the settings, and why a file that is there gave
// the defaults as a whole (it cannot be read, is not JSON or not an object).
struct Reading {
    Settings settings;
    std::optional<std::string> unreadable;
};

// The settings in a file; the defaults when it is missing, unreadable, not
// JSON or not an object, not a regular file, larger than largestFile, nested
// deeper than JSON is read, or a link that a save must not write through. A file that is there but unusable while its
// previousCopy reads (a crash of the machine cut a row of saves short) gives
// the previous copy's settings instead. Nothing is reported or written back.
Reading load(const std::filesystem::path& file = SettingsStore::file());
Settings read(const std::filesystem::path& file = SettingsStore::file());

// Where an unreadable settings file is kept: "settings.unreadable.json" beside it.
std::filesystem::path unreadableCopy(const std::filesystem::path& file);
// Where the last file flushed to the disk is kept while a row of saves that
// are not flushed yet replaces it: "settings.previous.json" beside it.
std::filesystem::path previousCopy(const std::filesystem::path& file);

// Keeps the unreadable file (why: what load said of it) as unreadableCopy,
// replacing an older copy: a regular file is copied, readable by no more users
// than it, anything else (a link, a FIFO, a folder, a file too large) is moved
// there as it is, and records that in the log and as the telemetry
// "error" event (place "settings_read"). True when the bytes are safe, so that
// the file may be written over; a missing file counts as safe.
bool keepUnreadable(const std::filesystem::path& file, std::string_view why, Telemetry& telemetry);

// Removes what saves cut short by a kill left beside the file: regular files
// of this user named as the atomic write names its temporary files.
void removeLeftovers(const std::filesystem::path& file);

// Pretty-printed JSON with the keys of every object sorted.
std::string encode(const Settings& settings);

void save(const Settings& settings);
void save(const Settings& settings, const std::filesystem::path& file, Telemetry& telemetry);

}  // namespace SettingsStore

}  // namespace morvane
