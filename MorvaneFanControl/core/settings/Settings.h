#pragma once
// Everything the user chooses that survives a restart, stored as
// "settings.json". Reading it is tolerant: each key that cannot be used falls
// back to its default on its own.

#include <optional>
#include <string>
#include <vector>

#include "MorvaneFanControl/core/settings/MenuBarDisplay.h"
#include "MorvaneFanControl/core/theme/AppAppearance.h"
#include "MorvaneFanControl/core/theme/AppTheme.h"
#include "Quellis/profiles/Profile.h"
#include "Quellis/readings/SensorGroup.h"
#include "Quellis/rules/ProfileRules.h"
#include "platform/json/Json.h"

namespace morvane {

struct Settings {
    std::vector<Profile> customProfiles;
    std::string chosenProfileID = "system";
    ProfileRules rules;
    MenuBarDisplay menuBar = MenuBarDisplay::temperature;
    SensorGroup menuBarSensor = SensorGroup::hottest;
    bool telemetry = true;
    bool onboardingDone = false;
    bool acceptedTerms = false;
    bool hotKeyEnabled = true;
    std::optional<std::string> language;
    bool autoUpdate = true;
    bool notifications = true;
    AppTheme theme = AppTheme::morvane;
    AppAppearance appearance = AppAppearance::system;
    // A fresh random UUID, lowercased, for every record made with defaults.
    std::string installID = newInstallID();

    // Entries of the file that this version could not read (a damaged custom
    // profile or application rule). They are written back unchanged, after
    // the readable ones, so that saving never destroys what the user made.
    // Not part of equality.
    struct Unread {
        std::vector<Json> profiles;
        std::vector<Json> appRules;
    };
    Unread unread;

    // Field by field over the fifteen settings.
    bool operator==(const Settings& other) const;

    // The tolerant reading: fails only when the value is not an object.
    static Settings decode(const Json& json);

    static std::string newInstallID();
};

void to_json(Json& json, const Settings& settings);

}  // namespace morvane
