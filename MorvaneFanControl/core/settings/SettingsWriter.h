#pragma once
// Writes one settings file again and again, as the model saves after each
// change: pretty-printed with sorted keys and replaced atomically, a failure
// reported as the telemetry "error" event (place "settings_save") and never
// towards the caller.
//
// It remembers the text of each custom profile it wrote, so that a save after
// one profile was added or changed encodes that profile only, not the whole
// list again. A row of saves (an import) may hold a Batch: each save of the
// row still replaces the file whole, so a reader sees the last one, but only
// the end of the row flushes the file to the disk, once. Until then the file
// as last flushed stays on the disk as SettingsStore::previousCopy, which the
// reading falls back to when a crash of the machine left the file unusable;
// where that copy cannot be made, every save of the row is flushed.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>

#include "MorvaneFanControl/core/settings/Settings.h"

namespace morvane {

class Telemetry;

// The settings file's text: pretty-printed with sorted keys, each custom
// profile as element gives it (indented as an element of the list), and each
// entry this version could not read on one line of its own.
std::string encodeSettings(const Settings& settings, const std::function<std::string(const Profile&)>& element);
// A profile as an element of the file's profile list: every line four spaces in.
std::string asElement(const Json& json);

class SettingsWriter {
public:
    SettingsWriter(std::filesystem::path file, Telemetry& telemetry);
    SettingsWriter(const SettingsWriter&) = delete;
    SettingsWriter& operator=(const SettingsWriter&) = delete;

    const std::filesystem::path& file() const { return file_; }

    // Encodes and writes; false when it failed (and was reported).
    bool save(const Settings& settings);

    // The text SettingsStore::encode gives, from the remembered profiles.
    std::string encode(const Settings& settings);

    // While one is held (they may nest), saves leave the flush to the end;
    // the last one to go flushes the file and its folder once when anything
    // was written meanwhile. A null writer makes a batch that does nothing.
    class Batch {
    public:
        explicit Batch(SettingsWriter* writer);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        SettingsWriter* writer_;
    };

private:
    struct Remembered {
        Profile profile;
        std::string text;  // indented as an element of the file's profile list
        std::uint64_t used = 0;
    };

    const std::string& text(const Profile& profile);
    // Keeps the file as it stands on the disk under the previous copy's name.
    bool holdPrevious();
    void endBatch();

    std::filesystem::path file_;
    Telemetry& telemetry_;
    std::unordered_map<std::string, Remembered> remembered_;
    std::uint64_t encodes_ = 0;
    int batches_ = 0;
    // In the row: whether the previous copy was tried and is held.
    bool tried_ = false;
    bool holding_ = false;
    bool unflushed_ = false;
    // Whether a flushed save removed a previous copy older than the file.
    bool staleChecked_ = false;
};

}  // namespace morvane
