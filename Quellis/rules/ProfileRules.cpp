/*
 * Picks the profile in force from the user's choice, the running applications and the power
 * source. It codes the rules as JSON, leaving onPower and onBattery out when unset.
 */
#include "Quellis/rules/ProfileRules.h"

ProfileRules::Active ProfileRules::active(const std::string& chosen, bool battery,
                                          const std::set<std::string>& running) const {
    // Disabled rules always give the chosen profile, whatever is running or powering the machine.
    if (!enabled) return {chosen, Reason::chosen()};
    // The first app rule whose bundle id is running wins, so rule order sets priority, and any
    // matching app outranks the power rules.
    for (const auto& rule : apps) {
        if (running.contains(rule.bundleID)) return {rule.profileID, Reason::app(rule.appName)};
    }
    // Only the rule for the present power source applies. Without such a rule, the user's choice
    // stands.
    if (battery && onBattery) return {*onBattery, Reason::battery()};
    if (!battery && onPower) return {*onPower, Reason::power()};
    return {chosen, Reason::chosen()};
}

void to_json(Json& json, const ProfileRules::AppRule& rule) {
    json = Json{{"bundleID", rule.bundleID}, {"appName", rule.appName}, {"profileID", rule.profileID}};
}

void from_json(const Json& json, ProfileRules::AppRule& rule) {
    using namespace JsonRead;
    object(json, "app rule");
    rule =
        ProfileRules::AppRule{text(required(json, "bundleID"), "bundleID"), text(required(json, "appName"), "appName"),
                              text(required(json, "profileID"), "profileID")};
}

void to_json(Json& json, const ProfileRules& rules) {
    json = Json{{"enabled", rules.enabled}, {"apps", rules.apps}};
    if (rules.onPower) json["onPower"] = *rules.onPower;
    if (rules.onBattery) json["onBattery"] = *rules.onBattery;
}

void from_json(const Json& json, ProfileRules& rules) {
    using namespace JsonRead;
    object(json, "rules");
    // Decodes into a fresh value. The app rules keep their JSON order, which is the priority order
    // active uses.
    ProfileRules result;
    result.enabled = boolean(required(json, "enabled"), "enabled");
    if (const auto* value = optional(json, "onPower")) result.onPower = text(*value, "onPower");
    if (const auto* value = optional(json, "onBattery")) result.onBattery = text(*value, "onBattery");
    for (const auto& rule : array(required(json, "apps"), "apps"))
        result.apps.push_back(rule.get<ProfileRules::AppRule>());
    rules = std::move(result);
}
