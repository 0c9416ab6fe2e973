/*
 * Derives what screens show for a profile: the name, localized for built-ins, and a symbol image
 * chosen by built-in id or else by mode. It also builds a summary sentence whose numbers are
 * rounded or truncated to integers before localization. JSON coding writes all four fields and
 * reads them back with every key required.
 */
#include "Quellis/profiles/Profile.h"

#include <cmath>
#include <cstdint>

#include "Quellis/l10n/L10n.h"

namespace {

// The integer a user sees for x, or none when x has no such integer
// (not a number, or beyond 64 bits): converting those would be undefined.
std::optional<std::int64_t> wholeNumber(double x) {
    // The bounds are -2^63 and 2^63 as doubles. The negated test also rejects NaN, so NaN and
    // values such as 1e19 give none.
    if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) return std::nullopt;
    return static_cast<std::int64_t>(x);
}

// A number with no integer form is shown as it stands ("inf", "nan").
L10n::Value shown(double x, double integral) {
    // e.g. a fixed share of 37.6 rounds to 38 and is passed as an integer. Infinity keeps its
    // double, so the text shows it as is.
    if (const auto whole = wholeNumber(integral)) return *whole;
    return x;
}

}  // namespace

std::string Profile::displayName() const { return builtIn ? L10n::text("profile." + id) : name; }

std::string_view Profile::symbol() const {
    // These ids take precedence over the mode whatever builtIn says, so a profile with such an id
    // keeps its symbol even after its mode changes.
    if (id == "system") return "apple.logo";
    if (id == "cool") return "snowflake";
    if (id == "balanced") return "dial.medium";
    if (id == "performance") return "bolt";
    if (id == "max") return "tornado";
    switch (mode.kind()) {
        case ProfileMode::Case::fixed: return "slider.horizontal.3";
        case ProfileMode::Case::curve: return "point.topleft.down.to.point.bottomright.curvepath";
        case ProfileMode::Case::system: break;
    }
    // Reached only for the system mode.
    return "apple.logo";
}

std::string Profile::summary() const {
    if (const auto percent = mode.fixedPercent()) {
        return L10n::text("summary.fixed", {{"percent", shown(*percent, std::round(*percent))}});
    }
    if (const auto* curve = mode.fanCurve()) {
        if (curve->points.empty()) return L10n::text("summary.curveEmpty");
        // Uses the first stored point, which is the lowest only when the points are sorted.
        // Truncation shows 45.9 as 45.
        const double first = curve->points.front().celsius;
        return L10n::text("summary.curve", {{"temp", shown(first, std::trunc(first))}});
    }
    return L10n::text("summary.system");
}

void to_json(Json& json, const Profile& profile) {
    json = Json{{"id", profile.id}, {"name", profile.name}, {"mode", profile.mode}, {"builtIn", profile.builtIn}};
}

void from_json(const Json& json, Profile& profile) {
    using namespace JsonRead;
    object(json, "profile");
    // Decodes into a fresh profile and assigns it only after every key has been read.
    Profile result;
    result.id = text(required(json, "id"), "id");
    result.name = text(required(json, "name"), "name");
    result.mode = decodeProfileMode(required(json, "mode"));
    result.builtIn = boolean(required(json, "builtIn"), "builtIn");
    profile = std::move(result);
}
