/*
 * Writes and reads one curve point as a JSON object with both keys required. Decoding builds the
 * whole point before assigning it.
 */
#include "Quellis/profiles/CurvePoint.h"

void to_json(Json& json, const CurvePoint& point) {
    json = Json{{"celsius", JsonWrite::number(point.celsius, "celsius")},
                {"percent", JsonWrite::number(point.percent, "percent")}};
}

void from_json(const Json& json, CurvePoint& point) {
    using namespace JsonRead;
    object(json, "curve point");
    point = CurvePoint{number(required(json, "celsius"), "celsius"), number(required(json, "percent"), "percent")};
}
