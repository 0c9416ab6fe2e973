/*
 * Builds the diagnostics JSON of a problem report. Each top-level key comes from its own builder
 * over one slice of the report inputs or of the context. Fan and temperature numbers that are not
 * finite become null. The finished tree then has the user's home folder redacted from its texts.
 */
#include <cmath>
#include <cstdint>

#include "MorvaneFanControl/core/report/JsonValidity.h"
#include "MorvaneFanControl/core/report/Reporter.h"
#include "MorvaneFanControl/core/services/Telemetry.h"
#include "MorvaneFanControl/core/support/HomeRedaction.h"
#include "Quellis/l10n/L10n.h"
#include "Quellis/support/IsoDate.h"

namespace morvane {

namespace Reporter {

namespace {

// A fan value as a whole number, the fraction dropped; null when it is no number.
Json whole(double value) {
    if (!std::isfinite(value)) return nullptr;
    // Truncates toward zero: 1234.9 rpm gives 1234, and -0.5 gives 0.
    return static_cast<std::int64_t>(std::trunc(value));
}

// One decimal, half away from zero; null when it is no number.
Json oneDecimal(double value) {
    if (!std::isfinite(value)) return nullptr;
    // 41.25 gives 41.3, because 412.5 rounds away from zero to 413; -41.25 gives -41.3.
    return std::round(value * 10) / 10;
}

// A text literal as the case's payload is written: in double quotation marks,
// with backslash escapes.
std::string quoted(const std::string& text) {
    // Only the quotation mark, the backslash and three whitespace controls are escaped; every
    // other byte passes unchanged.
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
        }
    }
    return out + "\"";
}

std::string stateText(const HelperState& state) {
    switch (state.kind()) {
        case HelperState::Case::unknown: return "unknown";
        case HelperState::Case::missing: return "missing";
        case HelperState::Case::ready: return "ready";
        // Only outdated and failed carry a detail, quoted, e.g. failed("no reply").
        case HelperState::Case::outdated: return "outdated(" + quoted(state.version()) + ")";
        case HelperState::Case::failed: return "failed(" + quoted(state.message()) + ")";
    }
    return "unknown";
}

Json app(const BundleInfo& bundle) {
    // The build falls back to ? when the bundle has no build entry.
    return {{"version", bundle.version()},
            {"build", bundle.text(BundleInfo::buildKey).value_or("?")},
            {"sha", bundle.commit()},
            {"language", L10n::current()}};
}

Json helper(const ReportInputs& inputs) {
    Json json = {{"state", stateText(inputs.helperState)}};
    // The helper's own fields appear only when a status was read; lastReply does not depend on
    // that status.
    if (const auto& status = inputs.helperStatus) {
        json["version"] = status->version;
        json["manualFans"] = status->manualFans;
        json["reverts"] = status->reverts;
        json["clientCheck"] = status->clientCheck;
        // An absent last error is written as an empty text, while fuseUntil and fuseCelsius are
        // left out when absent.
        json["lastError"] = status->lastError.value_or("");
        if (status->fuseUntil) json["fuseUntil"] = IsoDate::format(*status->fuseUntil);
        if (status->fuseCelsius) json["fuseCelsius"] = *status->fuseCelsius;
    }
    if (inputs.helperLastError) json["lastReply"] = *inputs.helperLastError;
    return json;
}

Json fans(const std::vector<FanState>& fans) {
    auto json = Json::array();
    for (const auto& fan : fans) {
        // rpm, min, max and target go through whole, so a NaN reading shows as null.
        json.push_back({{"index", fan.index},
                        {"rpm", whole(fan.rpm)},
                        {"min", whole(fan.minimum)},
                        {"max", whole(fan.maximum)},
                        {"target", whole(fan.target)},
                        {"manual", fan.manual}});
    }
    return json;
}

Json sensors(const ThermalSnapshot& snapshot) {
    auto json = Json::object();
    // A later reading with the same id replaces the earlier one.
    for (const auto& reading : snapshot.readings) json[reading.id] = oneDecimal(reading.celsius);
    return json;
}

Json groups(const ThermalSnapshot& snapshot) {
    auto json = Json::object();
    for (const auto group : snapshot.groups()) {
        // Only groups for which the snapshot has a value get a key.
        if (const auto value = snapshot.value(group)) json[std::string(group.id())] = oneDecimal(*value);
    }
    return json;
}

Json profile(const ReportInputs& inputs) {
    const auto& active = inputs.activeProfile;
    // A custom profile is reported as custom instead of its id, and of the custom profiles only
    // their count goes out.
    Json json = {{"active", active.builtIn ? active.id : std::string("custom")},
                 {"chosen", inputs.settings.chosenProfileID},
                 {"customProfiles", inputs.settings.customProfiles.size()}};
    // The mode in its stored form; a mode that JSON cannot carry is left out.
    try {
        // The conversion can throw EncodeError; in that case, or when the result is not a finite
        // array or object, mode is omitted.
        Json mode = active.mode;
        if (JsonValidity::document(mode)) json["mode"] = std::move(mode);
    } catch (const EncodeError&) {
    }
    const auto percent = inputs.command.percentage();
    // No percentage means the system drives the fans. Otherwise it is rounded to a whole percent,
    // so 62.5 gives 63, or written as null when not finite.
    if (!percent) {
        json["command"] = "system";
    } else {
        json["command"] = std::isfinite(*percent) ? Json(std::llround(*percent)) : Json(nullptr);
    }
    return json;
}

Json rules(const ProfileRules& rules) {
    return {{"enabled", rules.enabled},
            {"onPower", rules.onPower.value_or("")},
            {"onBattery", rules.onBattery.value_or("")},
            {"apps", rules.apps.size()}};
}

Json settings(const ReportInputs& inputs) {
    const auto& settings = inputs.settings;
    return {{"menuBar", std::string(settings.menuBar.id())},
            {"autoUpdate", settings.autoUpdate},
            {"telemetry", settings.telemetry},
            {"notifications", settings.notifications},
            {"onBattery", inputs.onBattery}};
}

}  // namespace

Json diagnostics(const ReportInputs& inputs, const Context& context) {
    Json json = {{"app", app(context.bundleInfo())},
                 {"helper", helper(inputs)},
                 {"fans", fans(inputs.fans)},
                 {"sensors", sensors(inputs.snapshot)},
                 {"groups", groups(inputs.snapshot)},
                 {"profile", profile(inputs)},
                 {"rules", rules(inputs.settings.rules)},
                 {"settings", settings(inputs)},
                 {"recentEvents", context.recorder().recentEvents()}};
    // helperLog is omitted when the tail cannot be read or changes when repaired as UTF-8.
    if (auto log = helperLogTail(helperLogLines, context)) json["helperLog"] = std::move(*log);
    // The installer's and the helper's texts quote paths as they are; none of
    // them may carry the user's name, as in telemetry.
    HomeRedaction::redact(json, context.homeFolder().string());
    return json;
}

}  // namespace Reporter

}  // namespace morvane
