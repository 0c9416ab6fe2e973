/*
 * Reads the settings object one key at a time and writes it back with nothing lost. Each plain key
 * goes through take, which keeps the default when the value is missing, null or of the wrong form.
 * The custom profiles and the application rules are read element by element, and what fails is
 * kept in unread. Every profile ID read from the file passes through BuiltInProfiles::migrate.
 * jsonWithoutProfiles writes every key but an empty profile list, which to_json and encodeSettings
 * then fill.
 */
#include "MorvaneFanControl/core/settings/Settings.h"

#include <QUuid>
#include <functional>

#include "Quellis/profiles/BuiltInProfiles.h"

namespace morvane {

std::string Settings::newInstallID() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString();
}

bool Settings::operator==(const Settings& other) const {
    return customProfiles == other.customProfiles && chosenProfileID == other.chosenProfileID && rules == other.rules &&
           menuBar == other.menuBar && menuBarSensor == other.menuBarSensor && telemetry == other.telemetry &&
           onboardingDone == other.onboardingDone && acceptedTerms == other.acceptedTerms &&
           hotKeyEnabled == other.hotKeyEnabled && language == other.language && autoUpdate == other.autoUpdate &&
           notifications == other.notifications && theme == other.theme && appearance == other.appearance &&
           installID == other.installID;
}

namespace {

// Sets target from the key's value when it decodes; leaves the default otherwise.
template <class T>
void take(const Json& json, std::string_view key, T& target, const std::function<T(const Json&)>& decode) {
    // A missing key and a JSON null both leave target at its default, so "language": null reads as
    // no language.
    const auto found = json.find(key);
    if (found == json.end() || found->is_null()) return;
    // Wrong form: the default stays.
    if (auto value = JsonRead::decoded([&] { return decode(*found); })) target = std::move(*value);
}

// Adapters of the one-argument form that take expects.
bool boolean(const Json& json) { return JsonRead::boolean(json, "value"); }
std::string text(const Json& json) { return JsonRead::text(json, "value"); }

// A list read element by element: what decodes is kept, the rest is set aside whole.
template <class T>
void takeList(const Json& json, std::string_view key, std::vector<T>& target, std::vector<Json>& unread) {
    const auto found = json.find(key);
    // A key that is missing or not an array leaves target as it was and puts nothing into unread.
    if (found == json.end() || !found->is_array()) return;
    std::vector<T> list;
    for (const auto& element : *found) {
        if (auto value = JsonRead::decoded<T>(element)) {
            list.push_back(std::move(*value));
        } else {
            unread.push_back(element);
        }
    }
    // Target is replaced only after the loop: [good, bad, good] gives two profiles and one unread
    // entry.
    target = std::move(list);
}

// The rules object must decode as a whole, else the default rules stand; only
// its list of application rules is read element by element.
ProfileRules decodeRules(const Json& json, std::vector<Json>& unread) {
    // The skipped rules go into unread only when the whole object decodes, so they are never
    // written back beside default rules.
    std::vector<Json> skipped;
    auto whole = JsonRead::decoded([&] {
        JsonRead::object(json, "rules");
        ProfileRules rules;
        rules.enabled = JsonRead::boolean(JsonRead::required(json, "enabled"), "enabled");
        // A missing "onPower" stays unset, but one that is not text fails the whole rules object.
        if (const auto* value = JsonRead::optional(json, "onPower")) {
            rules.onPower = JsonRead::text(*value, "onPower");
        }
        if (const auto* value = JsonRead::optional(json, "onBattery")) {
            rules.onBattery = JsonRead::text(*value, "onBattery");
        }
        for (const auto& element : JsonRead::array(JsonRead::required(json, "apps"), "apps")) {
            if (auto app = JsonRead::decoded<ProfileRules::AppRule>(element)) {
                rules.apps.push_back(std::move(*app));
            } else {
                skipped.push_back(element);
            }
        }
        return rules;
    });
    // A wrong "enabled" or a missing "apps" gives the default rules and drops their skipped
    // entries with them.
    if (!whole) return ProfileRules{};
    unread = std::move(skipped);
    return std::move(*whole);
}

}  // namespace

Settings Settings::decode(const Json& json) {
    JsonRead::object(json, "settings");
    Settings settings;
    takeList(json, "customProfiles", settings.customProfiles, settings.unread.profiles);
    take<std::string>(json, "chosenProfileID", settings.chosenProfileID, text);
    settings.chosenProfileID = BuiltInProfiles::migrate(settings.chosenProfileID);
    // Without a "rules" key the default rules stand and unread.appRules stays empty.
    if (const auto found = json.find("rules"); found != json.end()) {
        settings.rules = decodeRules(*found, settings.unread.appRules);
    }
    // The rule targets are migrated even when the rules are the defaults.
    auto& rules = settings.rules;
    if (rules.onPower) rules.onPower = BuiltInProfiles::migrate(*rules.onPower);
    if (rules.onBattery) rules.onBattery = BuiltInProfiles::migrate(*rules.onBattery);
    for (auto& rule : rules.apps) rule.profileID = BuiltInProfiles::migrate(rule.profileID);
    take<MenuBarDisplay>(json, "menuBar", settings.menuBar, decodeMenuBarDisplay);
    take<SensorGroup>(json, "menuBarSensor", settings.menuBarSensor, decodeSensorGroup);
    take<bool>(json, "telemetry", settings.telemetry, boolean);
    take<bool>(json, "onboardingDone", settings.onboardingDone, boolean);
    take<bool>(json, "acceptedTerms", settings.acceptedTerms, boolean);
    take<bool>(json, "hotKeyEnabled", settings.hotKeyEnabled, boolean);
    // The lambda returns the text, which converts to an engaged optional; a missing or null key
    // keeps it empty.
    take<std::optional<std::string>>(json, "language", settings.language,
                                     [](const Json& value) { return text(value); });
    take<bool>(json, "autoUpdate", settings.autoUpdate, boolean);
    take<bool>(json, "notifications", settings.notifications, boolean);
    take<AppTheme>(json, "theme", settings.theme, decodeAppTheme);
    take<AppAppearance>(json, "appearance", settings.appearance, decodeAppAppearance);
    // Without an "installID" key, the fresh UUID made for the default record stays.
    take<std::string>(json, "installID", settings.installID, text);
    return settings;
}

// The profile list is written empty, so encodeSettings can splice each profile's own text in at
// that place.
Json jsonWithoutProfiles(const Settings& settings) {
    Json rules = settings.rules;
    // Unread application rules follow the readable ones in the "apps" list.
    for (const auto& kept : settings.unread.appRules) rules["apps"].push_back(kept);
    Json json{
        {"customProfiles", Json::array()},
        {"chosenProfileID", settings.chosenProfileID},
        {"rules", std::move(rules)},
        {"menuBar", settings.menuBar},
        {"menuBarSensor", settings.menuBarSensor},
        {"telemetry", settings.telemetry},
        {"onboardingDone", settings.onboardingDone},
        {"acceptedTerms", settings.acceptedTerms},
        {"hotKeyEnabled", settings.hotKeyEnabled},
        {"autoUpdate", settings.autoUpdate},
        {"notifications", settings.notifications},
        {"theme", settings.theme},
        {"appearance", settings.appearance},
        {"installID", settings.installID},
    };
    // An unset language writes no key at all, which reads back as unset.
    if (settings.language) json["language"] = *settings.language;
    return json;
}

void to_json(Json& json, const Settings& settings) {
    json = jsonWithoutProfiles(settings);
    // Readable profiles come first, then the unread ones as they were read.
    Json& profiles = json["customProfiles"];
    for (const auto& profile : settings.customProfiles) profiles.push_back(profile);
    for (const auto& kept : settings.unread.profiles) profiles.push_back(kept);
}

}  // namespace morvane
