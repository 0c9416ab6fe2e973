/*
 * Reads a profile mode's fixed share and codes the mode as a JSON object keyed by its case name,
 * with the curve nested under "_0". Decoding requires exactly one case key and checks that its
 * payload is an object. It then builds the matching mode.
 */
#include "Quellis/profiles/ProfileMode.h"

#include <array>
#include <string_view>

std::optional<double> ProfileMode::fixedPercent() const {
    if (const auto* fixed = std::get_if<Fixed>(&value_)) return fixed->percent;
    return std::nullopt;
}

void to_json(Json& json, const ProfileMode& mode) {
    switch (mode.kind()) {
        case ProfileMode::Case::system: json = Json{{"system", Json::object()}}; break;
        case ProfileMode::Case::fixed:
            // kind() already chose fixed, so fixedPercent holds a value here. Likewise fanCurve
            // below is non-null for the curve case.
            json = Json{{"fixed", {{"percent", JsonWrite::number(*mode.fixedPercent(), "percent")}}}};
            break;
        case ProfileMode::Case::curve: json = Json{{"curve", {{"_0", *mode.fanCurve()}}}}; break;
    }
}

ProfileMode decodeProfileMode(const Json& json) {
    using namespace JsonRead;
    object(json, "mode");
    // Keys other than the case names are ignored and not counted.
    constexpr std::array<std::string_view, 3> cases{"system", "fixed", "curve"};
    std::string_view found;
    int count = 0;
    for (const auto name : cases) {
        if (json.contains(name)) {
            found = name;
            ++count;
        }
    }
    // e.g. {"system":{},"fixed":{...}} counts 2 and {} counts 0; both throw.
    if (count != 1) throw DecodeError("Invalid number of keys found, expected one.");
    // The payload must be an object even for system, whose content is otherwise ignored.
    const Json& payload = object(json.at(found), found);
    if (found == "system") return ProfileMode::system();
    if (found == "fixed") return ProfileMode::fixed(number(required(payload, "percent"), "percent"));
    return ProfileMode::curve(required(payload, "_0").get<FanCurve>());
}
