/*
 * Converts between a fan's rpm and its share of the minimum-to-maximum range. It names the fan for
 * display by how many fans the machine has. It codes all six fields as JSON, with every key
 * required on decoding.
 */
#include "Quellis/readings/FanState.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Quellis/l10n/L10n.h"

double FanState::percent() const {
    // A stopped fan, or a range that is empty or inverted, reads as 0; e.g. min 1200, max 6000 and
    // rpm 3600 give 50.
    if (!(minimum < maximum) || !(rpm > 0)) return 0;
    const double share = (rpm - minimum) / (maximum - minimum) * 100;
    // Clamped because the reported rpm may lie below minimum or above maximum.
    return std::clamp(share, 0.0, 100.0);
}

double FanState::rpmForPercent(double percent) const {
    // An unknown share errs on the side of cooling.
    const double p = std::isnan(percent) ? 100.0 : std::clamp(percent, 0.0, 100.0);
    // e.g. min 1200, max 6000 and share 25 give 1200 + 0.25 * 4800 = 2400.
    return std::round(minimum + p / 100 * (maximum - minimum));
}

std::string FanState::name(std::int64_t count) const {
    if (count == 1) return L10n::text("fan.single");
    // With two fans, index 0 is left and any other index is right.
    if (count == 2) return index == 0 ? L10n::text("fan.left") : L10n::text("fan.right");
    // The last 64-bit index (a decoded record may hold any) has no signed successor.
    if (index == std::numeric_limits<std::int64_t>::max())
        return L10n::text("fan.numbered", {{"n", std::to_string(static_cast<std::uint64_t>(index) + 1)}});
    // Shown counting from 1, so index 2 is shown as 3.
    return L10n::text("fan.numbered", {{"n", index + 1}});
}

void to_json(Json& json, const FanState& fan) {
    json = Json{{"index", fan.index},
                {"rpm", JsonWrite::number(fan.rpm, "rpm")},
                {"minimum", JsonWrite::number(fan.minimum, "minimum")},
                {"maximum", JsonWrite::number(fan.maximum, "maximum")},
                {"target", JsonWrite::number(fan.target, "target")},
                {"manual", fan.manual}};
}

void from_json(const Json& json, FanState& fan) {
    using namespace JsonRead;
    object(json, "fan");
    fan = FanState{integer(required(json, "index"), "index"),    number(required(json, "rpm"), "rpm"),
                   number(required(json, "minimum"), "minimum"), number(required(json, "maximum"), "maximum"),
                   number(required(json, "target"), "target"),   boolean(required(json, "manual"), "manual")};
}
