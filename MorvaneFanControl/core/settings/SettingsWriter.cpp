#include "MorvaneFanControl/core/settings/SettingsWriter.h"

#include <functional>
#include <string_view>

#include "MorvaneFanControl/core/services/Telemetry.h"
#include "MorvaneFanControl/core/services/TelemetryEvent.h"
#include "MorvaneFanControl/core/settings/SettingsStore.h"
#include "MorvaneFanControl/core/support/UserFile.h"
#include "platform/files/AtomicFile.h"

namespace morvane {
namespace {

// Where the top object lists its profiles, at the first level of indentation.
constexpr std::string_view emptyProfiles = "\n  \"customProfiles\": []";

}  // namespace

// An element of the profile list: every line four spaces in.
std::string asElement(const Json& json) {
    const std::string text = json.dump(2);
    std::string element = "    ";
    element.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        element += c;
        if (c == '\n') element += "    ";
    }
    return element;
}

SettingsWriter::SettingsWriter(std::filesystem::path file, Telemetry& telemetry)
    : file_(std::move(file)), telemetry_(telemetry) {}

const std::string& SettingsWriter::text(const Profile& profile) {
    auto [at, added] = remembered_.try_emplace(profile.id);
    Remembered& entry = at->second;
    if (added || !(entry.profile == profile)) {
        entry.text = asElement(Json(profile));  // may throw; the entry is then redone next time
        entry.profile = profile;
    }
    entry.used = encodes_;
    return entry.text;
}

std::string SettingsWriter::encode(const Settings& settings) {
    ++encodes_;
    std::string out = encodeSettings(settings, [this](const Profile& profile) -> std::string { return text(profile); });
    // Profiles no longer in the list are forgotten once they outnumber it.
    if (remembered_.size() > 2 * settings.customProfiles.size() + 16) {
        std::erase_if(remembered_, [&](const auto& entry) { return entry.second.used != encodes_; });
    }
    return out;
}

std::string encodeSettings(const Settings& settings, const std::function<std::string(const Profile&)>& element) {
    // Strings are written with their quotes escaped, so only the key itself
    // matches: JSON text cannot hold it inside a value.
    const std::string shell = jsonWithoutProfiles(settings).dump(2);
    const auto at = shell.find(emptyProfiles);
    if (at == std::string::npos) return Json(settings).dump(2) + "\n";
    const auto open = at + emptyProfiles.size() - 1;  // at the "]"
    std::string out;
    out.reserve(shell.size() + 1);
    out.append(shell, 0, open);
    const std::size_t count = settings.customProfiles.size() + settings.unread.profiles.size();
    if (count == 0) {
        out += ']';
    } else {
        out += '\n';
        bool first = true;
        const auto separate = [&] {
            if (!first) out += ",\n";
            first = false;
        };
        for (const auto& profile : settings.customProfiles) {
            separate();
            out += element(profile);
        }
        // What this version cannot read goes back on one line each: its
        // cost stays that of its own bytes, however deep it nests.
        for (const auto& kept : settings.unread.profiles) {
            separate();
            out += "    ";
            out += kept.dump();
        }
        out += "\n  ]";
    }
    out.append(shell, open + 1);
    out += '\n';
    return out;
}

bool SettingsWriter::holdPrevious() {
    namespace fs = std::filesystem;
    const auto previous = SettingsStore::previousCopy(file_);
    std::error_code error;
    fs::remove(previous, error);
    if (error) return false;
    // The file a symbolic link leads to, as the writes go there.
    const auto target = fs::canonical(file_, error);
    if (error) return error == std::errc::no_such_file_or_directory;  // nothing to lose yet
    fs::create_hard_link(target, previous, error);
    // Its bytes and the new name on the disk before the first unflushed save.
    return !error && !files::makeDurable(previous);
}

bool SettingsWriter::save(const Settings& settings) {
    if (batches_ > 0 && !tried_) {
        tried_ = true;
        holding_ = holdPrevious();
    }
    std::optional<std::string> failure;
    try {
        failure = UserFile::write(file_, encode(settings), holding_ ? files::Flush::later : files::Flush::now);
    } catch (const EncodeError& error) {
        failure = error.what();
    } catch (const Json::exception& error) {  // a text that is not UTF-8
        failure = error.what();
    }
    if (failure) {
        telemetry_.event(TelemetryEvent::error("settings_save", *failure));
        return false;
    }
    if (holding_) {
        unflushed_ = true;
    } else if (!staleChecked_) {
        // A copy left by a row that a crash cut short is older than this file,
        // which is on the disk now.
        staleChecked_ = true;
        std::error_code ignored;
        std::filesystem::remove(SettingsStore::previousCopy(file_), ignored);
    }
    return true;
}

SettingsWriter::Batch::Batch(SettingsWriter* writer) : writer_(writer) {
    if (writer_) ++writer_->batches_;
}

SettingsWriter::Batch::~Batch() {
    if (writer_) writer_->endBatch();
}

void SettingsWriter::endBatch() {
    if (--batches_ > 0) return;
    const bool held = holding_;
    tried_ = holding_ = false;
    if (unflushed_) {
        unflushed_ = false;
        if (const auto failure = files::makeDurable(file_)) {
            // The previous copy stays: it is the last file known to be on the disk.
            telemetry_.event(TelemetryEvent::error("settings_save", *failure));
            return;
        }
    }
    std::error_code ignored;
    if (held) std::filesystem::remove(SettingsStore::previousCopy(file_), ignored);
}

}  // namespace morvane
