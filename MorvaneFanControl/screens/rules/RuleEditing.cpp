/*
 * Builds the running apps offered by the add menu and edits the per-app rule list of ProfileRules.
 * offeredApps drops apps that are not regular, have no identifier, are this app itself or already
 * have a rule, and sorts the rest by name in the locale's collation. addRule refuses an identifier
 * that already has a rule. removeRule and setRuleProfile find rules by equality of the whole rule
 * and return whether anything changed.
 */
#include "MorvaneFanControl/screens/rules/RuleEditing.h"

#include <QCollator>
#include <QLocale>
#include <QString>
#include <algorithm>

#include "Quellis/l10n/L10n.h"

namespace morvane::rules {

std::vector<RunningApp> offeredApps(const std::vector<WorkspaceApp>& running,
                                    const std::optional<std::string>& ownBundleID, const ProfileRules& rules) {
    std::vector<RunningApp> apps;
    for (const WorkspaceApp& app : running) {
        if (!app.regular || !app.bundleID) continue;
        const std::string& id = *app.bundleID;
        if (ownBundleID && id == *ownBundleID) continue;
        if (std::any_of(rules.apps.begin(), rules.apps.end(), [&](const auto& rule) { return rule.bundleID == id; }))
            continue;
        // An app with no localized name is listed under its identifier.
        apps.push_back({id, app.localizedName.value_or(id)});
    }
    QCollator collator{QLocale(QString::fromStdString(L10n::locale()))};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Case is ignored and the sort is stable, so "safari" and "Safari" keep the order the
    // workspace gave them.
    std::stable_sort(apps.begin(), apps.end(), [&](const RunningApp& a, const RunningApp& b) {
        return collator.compare(QString::fromStdString(a.name), QString::fromStdString(b.name)) < 0;
    });
    return apps;
}

bool addRule(ProfileRules& rules, const std::string& bundleID, const std::string& name) {
    if (std::any_of(rules.apps.begin(), rules.apps.end(), [&](const auto& rule) { return rule.bundleID == bundleID; }))
        return false;
    // A new rule starts on newRuleProfileID.
    rules.apps.push_back({bundleID, name, newRuleProfileID});
    return true;
}

bool removeRule(ProfileRules& rules, const ProfileRules::AppRule& rule) {
    const auto before = rules.apps.size();
    // Every rule equal to the given one is removed; false means none matched.
    std::erase(rules.apps, rule);
    return rules.apps.size() != before;
}

bool setRuleProfile(ProfileRules& rules, const ProfileRules::AppRule& rule, const std::string& profileID) {
    const auto found = std::find(rules.apps.begin(), rules.apps.end(), rule);
    // False when no rule matches or it already uses that profile, so false always means nothing
    // changed.
    if (found == rules.apps.end() || found->profileID == profileID) return false;
    found->profileID = profileID;
    return true;
}

std::string bundleDisplayName(const std::string& fileName) {
    std::string name = fileName;
    // Every ".app" in the name is removed, not only a trailing one; "Music.app" gives "Music".
    for (auto at = name.find(".app"); at != std::string::npos; at = name.find(".app", at)) name.erase(at, 4);
    return name;
}

}  // namespace morvane::rules
