// What the application model does after each settings assignment, and the
// profile operations the screens call.

#include <cerrno>
#include <cstring>

#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/core/services/Notifier.h"
#include "MorvaneFanControl/core/services/TelemetryEvent.h"
#include "MorvaneFanControl/core/settings/ProfileExport.h"
#include "MorvaneFanControl/core/settings/SettingsStore.h"
#include "MorvaneFanControl/core/settings/SettingsWriter.h"
#include "MorvaneFanControl/core/support/UserFile.h"
#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/core/update/Updater.h"
#include "Quellis/l10n/L10n.h"
#include "Quellis/profiles/BuiltInProfiles.h"
#include "platform/files/FileRead.h"

namespace morvane {
namespace {

constexpr Seconds themeEventDelay{10.0};

}  // namespace

void AppModel::setSettings(Settings settings) {
    // An equal value is no change at all: no announcement, no save, no effect.
    if (settings == settings_) return;
    emit willChange();
    const Settings old = std::exchange(settings_, std::move(settings));
    settingsChanged(old);
    emit changed();
}

void AppModel::settingsChanged(const Settings& old) {
    if (preview_) return;
    // Saved before any effect runs; a file that could not be read is kept
    // aside first, and while that fails it is not written over.
    if (unreadableSettings_ &&
        SettingsStore::keepUnreadable(settingsWriter_->file(), *unreadableSettings_, telemetry())) {
        unreadableSettings_.reset();
    }
    // A save that fails (or cannot run while the unreadable file cannot be
    // kept) is told once, with the folder it could not be written to, and
    // stays told until a save works again.
    const bool saved = !unreadableSettings_ && settingsWriter_->save(settings_);
    std::optional<std::string> unsaved;
    if (!saved) unsaved = settingsWriter_->file().parent_path().string();
    if (unsaved.has_value() != settingsUnsaved_.has_value()) publish(settingsUnsaved_, std::move(unsaved));

    const bool allowed = telemetryAllowed(settings_);
    if (allowed != telemetryAllowed(old)) {
        telemetry().configure(allowed, settings_.installID);
        updater_->setInstallID(allowed ? settings_.installID : std::string());
        if (allowed && fanReader_ && sensorReader_) launchEvent(*fanReader_, *sensorReader_);
    }
    if (settings_.hotKeyEnabled != old.hotKeyEnabled) configureHotKey();
    if (settings_.language != old.language) L10n::set(settings_.language);
    if (settings_.theme != old.theme || settings_.appearance != old.appearance) applyTheme();
    if (settings_.menuBar != old.menuBar || settings_.menuBarSensor != old.menuBarSensor) refreshMenuBarText();
    if (settings_.notifications && !old.notifications && settings_.onboardingDone) notifier().requestAuthorization();
    updater_->setAutoInstall(settings_.autoUpdate);
    evaluate();
}

void AppModel::configureHotKey() {
    // The old combination is released before a new one is grabbed.
    hotKey_.reset();
    if (settings_.hotKeyEnabled) hotKey_ = std::make_unique<HotKey>([this] { cycleProfile(); });
}

void AppModel::publishAppearance() {
    const auto forced = Theme::appearance(settings_.theme, settings_.appearance);
    if (forced != appearance_) publish(appearance_, forced);
}

void AppModel::applyTheme() {
    Theme::setCurrent(settings_.theme);
    publishAppearance();
    // One event for a row of changes, 10 s after the last, naming the final choice.
    themeEvent_ = scheduler().after(themeEventDelay, [this] {
        telemetry().event(
            TelemetryEvent::theme(std::string(settings_.theme.id()), std::string(settings_.appearance.id())));
    });
}

std::optional<std::string> AppModel::reasonText() const {
    switch (activeReason_.kind()) {
        case ProfileRules::Reason::Case::chosen: return std::nullopt;
        case ProfileRules::Reason::Case::power: return L10n::text("reason.power");
        case ProfileRules::Reason::Case::battery: return L10n::text("reason.battery");
        case ProfileRules::Reason::Case::app: return L10n::text("reason.app", {{"name", activeReason_.appName()}});
    }
    return std::nullopt;
}

void AppModel::choose(const std::string& id) {
    auto changed = settings_;
    changed.chosenProfileID = id;
    setSettings(std::move(changed));
    // Sent on every call; a custom profile's id never leaves the machine.
    const auto chosen = profile(id);
    telemetry().event(TelemetryEvent::profile(chosen.builtIn ? chosen.id : "custom"));
}

void AppModel::cycleProfile() {
    std::vector<Profile> list = BuiltInProfiles::all();
    list.insert(list.end(), settings_.customProfiles.begin(), settings_.customProfiles.end());
    const auto at =
        std::find_if(list.begin(), list.end(), [&](const Profile& p) { return p.id == settings_.chosenProfileID; });
    if (at == list.end()) return;
    const auto next = std::next(at) == list.end() ? list.begin() : std::next(at);
    choose(next->id);
}

std::string AppModel::duplicate(const Profile& source) {
    Profile copy = source;
    copy.id = Settings::newInstallID();
    copy.builtIn = false;
    const L10n::Arguments arguments{{"name", source.displayName()}};
    copy.name = source.builtIn ? L10n::text("profile.copyOfBuiltIn", arguments) : L10n::text("profile.copy", arguments);
    if (source.mode.isSystem()) {
        copy.mode = ProfileMode::curve(FanCurve(SensorGroup::hottest, {{55, 0}, {75, 50}, {90, 100}}, 3));
    }
    auto changed = settings_;
    changed.customProfiles.push_back(copy);
    setSettings(std::move(changed));
    return copy.id;
}

void AppModel::update(const Profile& edited) {
    if (edited.builtIn) return;
    auto changed = settings_;
    const auto at = std::find_if(changed.customProfiles.begin(), changed.customProfiles.end(),
                                 [&](const Profile& p) { return p.id == edited.id; });
    if (at == changed.customProfiles.end()) return;
    *at = edited;
    setSettings(std::move(changed));
}

void AppModel::deleteProfile(const std::string& id) {
    // Five assignments, each with its own save when it changes something.
    auto changed = settings_;
    std::erase_if(changed.customProfiles, [&](const Profile& p) { return p.id == id; });
    setSettings(changed);

    changed = settings_;
    if (changed.chosenProfileID == id) changed.chosenProfileID = systemProfileID;
    setSettings(changed);

    changed = settings_;
    std::erase_if(changed.rules.apps, [&](const ProfileRules::AppRule& rule) { return rule.profileID == id; });
    setSettings(changed);

    changed = settings_;
    if (changed.rules.onPower == id) changed.rules.onPower.reset();
    setSettings(changed);

    changed = settings_;
    if (changed.rules.onBattery == id) changed.rules.onBattery.reset();
    setSettings(changed);
}

std::optional<std::string> AppModel::exportProfiles(const std::filesystem::path& to) {
    ProfileExport file;
    file.profiles = settings_.customProfiles;
    std::string bytes;
    try {
        // Object keys come out sorted.
        bytes = Json(file).dump(2) + "\n";
    } catch (const EncodeError& error) {
        return error.what();
    } catch (const Json::exception& error) {  // a text that is not UTF-8
        return error.what();
    }
    return UserFile::write(to, bytes);
}

AppModel::ImportResult AppModel::importProfiles(const std::filesystem::path& from) {
    // As bounded as the settings file the profiles go into; a FIFO or a
    // folder is refused without waiting on it.
    const auto read = files::readRegular(from, SettingsStore::largestFile);
    if (read.problem == files::FileRead::Problem::missing) return {0, from.string() + ": " + std::strerror(ENOENT)};
    if (!read.ok()) return {0, from.string() + " " + read.why};
    std::string whyNot;
    const auto json = JsonRead::parse(read.bytes, whyNot, {.bytes = SettingsStore::largestFile});
    if (!json) return {0, from.string() + " " + whyNot};
    ProfileExport file;
    try {
        file = json->get<ProfileExport>();
    } catch (const Json::exception& error) {
        return {0, error.what()};
    } catch (const DecodeError& error) {
        return {0, error.what()};
    }
    // Never replaces a profile: every imported one is a new custom profile.
    // Each save replaces the file whole; the batch flushes the last one to the
    // disk when the import ends, however it ends.
    const SettingsWriter::Batch batch(settingsWriter_.get());
    std::int64_t imported = 0;
    for (auto profile : file.profiles) {
        if (quitAsked_ && quitAsked_()) break;
        profile.id = Settings::newInstallID();
        profile.builtIn = false;
        auto changed = settings_;
        changed.customProfiles.push_back(std::move(profile));
        setSettings(std::move(changed));
        ++imported;
    }
    return {imported, std::nullopt};
}

}  // namespace morvane
