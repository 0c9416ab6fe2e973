#pragma once
// The automatic profile rules: while an application runs, on mains power, on battery.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/json/Json.h"

struct ProfileRules {
    // One application rule, identified by the application's bundle identifier.
    struct AppRule {
        std::string bundleID;
        std::string appName;
        std::string profileID;

        bool operator==(const AppRule&) const = default;
    };

    // Why the active profile is in force.
    class Reason {
    public:
        enum class Case { chosen, power, battery, app };

        static Reason chosen() { return Reason(Case::chosen, {}); }
        static Reason power() { return Reason(Case::power, {}); }
        static Reason battery() { return Reason(Case::battery, {}); }
        static Reason app(std::string appName) { return Reason(Case::app, std::move(appName)); }

        Case kind() const { return kind_; }
        // The application's name, for app; empty otherwise.
        const std::string& appName() const { return appName_; }

        bool operator==(const Reason&) const = default;

    private:
        Reason(Case kind, std::string appName) : kind_(kind), appName_(std::move(appName)) {}

        Case kind_;
        std::string appName_;
    };

    struct Active {
        std::string id;
        Reason reason;

        bool operator==(const Active&) const = default;
    };

    bool enabled = false;                  // master switch of all rules
    std::optional<std::string> onPower;    // profile id on mains power
    std::optional<std::string> onBattery;  // profile id on battery
    std::vector<AppRule> apps;             // in the user's order; the first match wins

    // The profile in force and why: the first rule whose application runs, else
    // the rule for the present power source, else the user's choice. battery: the
    // machine runs on battery now; running: the bundle identifiers of running applications.
    Active active(const std::string& chosen, bool battery, const std::set<std::string>& running) const;

    bool operator==(const ProfileRules&) const = default;
};

void to_json(Json& json, const ProfileRules::AppRule& rule);
void from_json(const Json& json, ProfileRules::AppRule& rule);
void to_json(Json& json, const ProfileRules& rules);
void from_json(const Json& json, ProfileRules& rules);
