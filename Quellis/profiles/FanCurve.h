#pragma once
// A temperature-to-speed curve over one sensor group.

#include <optional>
#include <vector>

#include "Quellis/profiles/CurvePoint.h"
#include "Quellis/readings/SensorGroup.h"
#include "platform/json/Json.h"

struct FanCurve {
    SensorGroup sensor = SensorGroup::hottest;
    // In stored order. Only the initializer sorts; decoding and assignment keep the given order.
    std::vector<CurvePoint> points;
    // How far (°C) the smoothed temperature must fall below the temperature of the
    // current target before the target may drop; also the margin of the stop test.
    double hysteresis = 0;

    FanCurve() = default;
    // Stores the points sorted ascending by temperature; equal temperatures keep their order.
    FanCurve(SensorGroup sensor, std::vector<CurvePoint> points, double hysteresis);

    // The curve's share at x, interpolated over the points sorted by temperature;
    // none below the lowest point, for x not a number, and for an empty curve.
    // Points whose temperature is not finite cannot be placed and are skipped.
    std::optional<double> percent(double x) const;

    bool operator==(const FanCurve&) const = default;
};

void to_json(Json& json, const FanCurve& curve);
void from_json(const Json& json, FanCurve& curve);
