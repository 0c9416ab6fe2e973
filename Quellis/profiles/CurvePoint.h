#pragma once
// One point of a fan curve: at this temperature, this share of each fan's range.

#include "platform/json/Json.h"

struct CurvePoint {
    double celsius = 0;
    double percent = 0;  // 0 = the fan's minimum speed, 100 = its maximum; not clamped

    bool operator==(const CurvePoint&) const = default;
};

void to_json(Json& json, const CurvePoint& point);
void from_json(const Json& json, CurvePoint& point);
