/*
 * Widget-free helpers that the profile editor calls. Each takes values and returns a new mode,
 * curve, text or number, leaving its inputs unchanged.
 */
#include "MorvaneFanControl/screens/profiles/ProfileEditing.h"

#include <algorithm>
#include <cmath>

#include "MorvaneFanControl/core/theme/Format.h"
#include "Quellis/l10n/L10n.h"

namespace morvane::editing {

Kind kindOf(const ProfileMode& mode) {
    switch (mode.kind()) {
        case ProfileMode::Case::system: return Kind::system;
        case ProfileMode::Case::fixed: return Kind::fixed;
        case ProfileMode::Case::curve: return Kind::curve;
    }
    // Reached only for a value outside the three cases.
    return Kind::system;
}

FanCurve defaultCurve() { return FanCurve(SensorGroup::hottest, {{55, 0}, {75, 50}, {90, 100}}, 3); }

std::optional<ProfileMode> switchMode(const ProfileMode& current, Kind kind) {
    if (kindOf(current) == kind) return std::nullopt;
    switch (kind) {
        case Kind::system: return ProfileMode::system();
        case Kind::fixed: return ProfileMode::fixed(50);
        case Kind::curve: return ProfileMode::curve(defaultCurve());
    }
    return std::nullopt;
}

std::string rpmText(double percent, const std::vector<FanState>& fans) {
    if (fans.empty()) return Format::percent(percent);
    const double rpm = fans.front().rpmForPercent(percent);
    // A non-finite speed shows as "-"; otherwise the cast drops any fraction of the speed.
    const L10n::Value rpmValue = std::isfinite(rpm) ? L10n::Value(static_cast<std::int64_t>(rpm)) : L10n::Value("-");
    return L10n::text("profiles.rpmText", {{"percent", Format::percent(percent)}, {"rpm", rpmValue}});
}

double sliderPercent(double value) { return std::round(value); }

// With maxPointsForAdd at 7, a curve of 7 points may grow to 8 and one of 8 may not. Removal needs
// at least 3 points, so the button never takes a curve below 2.
bool canAddPoint(const FanCurve& curve) { return curve.points.size() <= maxPointsForAdd; }
bool canRemovePoint(const FanCurve& curve) { return curve.points.size() >= minPointsForRemove; }

FanCurve addPoint(FanCurve curve) {
    if (curve.points.empty()) {
        curve.points.push_back({68, 60});
    } else {
        const CurvePoint last = curve.points.back();
        // After (90, 100) the new point is (98, 100); after (105, 95) it is (110, 100).
        curve.points.push_back({std::min(last.celsius + 8, 110.0), std::min(last.percent + 10, 100.0)});
    }
    return curve;
}

FanCurve removePoint(FanCurve curve) {
    if (!curve.points.empty()) curve.points.pop_back();
    return curve;
}

std::optional<double> markerCelsius(std::optional<double> controlCelsius, std::optional<double> reading) {
    // A control temperature that is present but not finite gives none, because the reading is used
    // only when there is no control value. Worked values: 61.3 becomes 61.5, and 61.2 becomes 61.
    const std::optional<double> value = controlCelsius ? controlCelsius : reading;
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return std::round(*value * 2) / 2;
}

}  // namespace morvane::editing
