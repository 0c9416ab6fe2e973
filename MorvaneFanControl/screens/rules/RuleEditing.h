#pragma once
// The rules screen's changes to the rules, and the applications its add menu
// offers, apart from its widgets.

#include <optional>
#include <string>
#include <vector>

#include "Quellis/rules/ProfileRules.h"

namespace morvane::rules {

// An application as the workspace lists it.
struct WorkspaceApp {
    std::optional<std::string> bundleID;
    std::optional<std::string> localizedName;
    bool regular = true;  // a normal application, not an agent or a background process

    bool operator==(const WorkspaceApp&) const = default;
};

// An application the add menu offers.
struct RunningApp {
    std::string bundleID;
    std::string name;

    bool operator==(const RunningApp&) const = default;
};

// Regular applications with an identifier, without ownBundleID and those
// that have a rule, sorted by name (localized, case-insensitive, stable).
std::vector<RunningApp> offeredApps(const std::vector<WorkspaceApp>& running,
                                    const std::optional<std::string>& ownBundleID, const ProfileRules& rules);

// The profile a new application rule starts with.
inline constexpr const char* newRuleProfileID = "performance";

// Appends a rule unless the application has one; false when nothing changed.
bool addRule(ProfileRules& rules, const std::string& bundleID, const std::string& name);
// Every rule equal to rule goes; the others keep their order.
bool removeRule(ProfileRules& rules, const ProfileRules::AppRule& rule);
// The first rule equal to rule (as the row showed it) gets profileID.
bool setRuleProfile(ProfileRules& rules, const ProfileRules::AppRule& rule, const std::string& profileID);

// The name of a picked bundle: its file name without any ".app".
std::string bundleDisplayName(const std::string& fileName);

}  // namespace morvane::rules
