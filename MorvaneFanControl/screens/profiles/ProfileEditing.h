#pragma once
// The profile editor's rules apart from its widgets: switching the mode,
// the speed text of a fixed share, adding and removing curve points, the
// slider's rounding and the marker temperature.

#include <optional>
#include <string>
#include <vector>

#include "Quellis/profiles/FanCurve.h"
#include "Quellis/profiles/Profile.h"
#include "Quellis/profiles/ProfileMode.h"
#include "Quellis/readings/FanState.h"

namespace morvane::editing {

// The three modes the mode choice offers, in its order.
enum class Kind { system, fixed, curve };

Kind kindOf(const ProfileMode& mode);

// The mode a switch to kind installs: the system mode, a fixed 50 %, or the
// default curve. None when kind is the mode already in force (nothing changes).
std::optional<ProfileMode> switchMode(const ProfileMode& current, Kind kind);

// The curve a new curve profile starts with: hottest, 55/0, 75/50, 90/100, hysteresis 3.
FanCurve defaultCurve();

// Format::percent alone without fans, else "profiles.rpmText" with the first
// fan's speed for the share (clamped to 0...100, rounded half away from zero).
std::string rpmText(double percent, const std::vector<FanState>& fans);

// The slider value as a stored share: a whole percent, halves away from zero.
double sliderPercent(double value);

// The limits of the point buttons.
inline constexpr std::size_t maxPointsForAdd = 7;     // more than this disables "+"
inline constexpr std::size_t minPointsForRemove = 3;  // fewer than this disables "−"
bool canAddPoint(const FanCurve& curve);
bool canRemovePoint(const FanCurve& curve);

// A point after the last one, 8 °C and 10 % higher, capped at 110 °C and 100 %;
// (68, 60) on an empty curve. The points are not re-sorted.
FanCurve addPoint(FanCurve curve);
// Without the last point.
FanCurve removePoint(FanCurve curve);

// The curve chart's marker: the control loop's smoothed temperature, else the
// reading, to the nearest half degree (halves away from zero); none without either.
std::optional<double> markerCelsius(std::optional<double> controlCelsius, std::optional<double> reading);

}  // namespace morvane::editing
