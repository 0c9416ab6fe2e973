/*
 * Defines the five built-in profiles as function-local statics and maps retired profile ids to
 * current ones. The three curve profiles follow the hottest sensor group with four points each,
 * and differ only in their points and hysteresis. system hands the fans to macOS, and max holds a
 * fixed 100. all copies them into one list in the order system, balanced, cool, performance, max.
 */
#include "Quellis/profiles/BuiltInProfiles.h"

namespace {

Profile curveProfile(std::string id, std::string name, double hysteresis, std::vector<CurvePoint> points) {
    return Profile{std::move(id), std::move(name),
                   ProfileMode::curve(FanCurve(SensorGroup::hottest, std::move(points), hysteresis)), true};
}

}  // namespace

namespace BuiltInProfiles {

// Function-local statics: made once on first use, safely from any thread.

const Profile& system() {
    static const Profile profile{"system", "System", ProfileMode::system(), true};
    return profile;
}

const Profile& balanced() {
    static const Profile profile = curveProfile("balanced", "Balanced", 4, {{75, 0}, {85, 35}, {92, 70}, {98, 100}});
    return profile;
}

const Profile& cool() {
    static const Profile profile = curveProfile("cool", "Cool", 3, {{60, 10}, {70, 40}, {80, 75}, {88, 100}});
    return profile;
}

const Profile& performance() {
    static const Profile profile =
        curveProfile("performance", "Performance", 3, {{55, 20}, {68, 55}, {78, 85}, {85, 100}});
    return profile;
}

const Profile& max() {
    static const Profile profile{"max", "Maximum", ProfileMode::fixed(100), true};
    return profile;
}

const std::vector<Profile>& all() {
    // The list holds its own copies, made once from the statics above.
    static const std::vector<Profile> profiles{system(), balanced(), cool(), performance(), max()};
    return profiles;
}

const std::map<std::string, std::string>& legacyIDs() {
    static const std::map<std::string, std::string> ids{{"quiet", "balanced"}};
    return ids;
}

std::string migrate(const std::string& id) {
    const auto& ids = legacyIDs();
    const auto found = ids.find(id);
    // An id with no entry comes back unchanged, so current ids pass through: "quiet" gives
    // "balanced", while "cool" stays "cool".
    return found == ids.end() ? id : found->second;
}

}  // namespace BuiltInProfiles
