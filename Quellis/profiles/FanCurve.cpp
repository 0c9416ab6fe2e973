/*
 * Maps a temperature to a fan share by linear interpolation between curve points ordered by
 * temperature. The constructor sorts the points once and moves not-a-number temperatures to the
 * end. percent uses the stored points directly when all are finite and already sorted. Otherwise
 * it works on a sorted copy without the unplaceable points, so decoded or assigned curves in any
 * order still give a result. JSON coding writes and reads the sensor group, the points in stored
 * order and the hysteresis.
 */
#include "Quellis/profiles/FanCurve.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <span>

namespace {

bool cooler(const CurvePoint& a, const CurvePoint& b) { return a.celsius < b.celsius; }

bool placeable(const CurvePoint& point) { return std::isfinite(point.celsius); }

std::optional<double> interpolate(std::span<const CurvePoint> sorted, double x) {
    // The test is written as a negated comparison so that a not-a-number x gives none, as does any
    // x below the first point.
    if (sorted.empty() || !(x >= sorted.front().celsius)) return std::nullopt;
    // At or above the last point the share stays at that point's value; e.g. points
    // (40,20),(80,100) give 100 at 95.
    if (x >= sorted.back().celsius) return sorted.back().percent;
    for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
        const auto& a = sorted[i];
        const auto& b = sorted[i + 1];
        if (a.celsius <= x && x < b.celsius) {
            double d = b.celsius - a.celsius;
            // The segment test a.celsius <= x < b.celsius needs b above a, so d is positive here.
            // Gaps under 0.001 °C are treated as 0.001.
            if (d <= 0.001) d = 0.001;
            // e.g. (40,20),(80,100) at x=60: 20 + 20/40 * 80 = 60.
            return a.percent + (x - a.celsius) / d * (b.percent - a.percent);
        }
    }
    return sorted.back().percent;
}

}  // namespace

FanCurve::FanCurve(SensorGroup sensor_, std::vector<CurvePoint> points_, double hysteresis_)
    : sensor(sensor_), points(std::move(points_)), hysteresis(hysteresis_) {
    // A temperature that is not a number has no place in an order; such points go last.
    const auto end =
        std::stable_partition(points.begin(), points.end(), [](const auto& p) { return !std::isnan(p.celsius); });
    // Only the points before end are sorted, which includes infinite temperatures. stable_sort
    // keeps equal temperatures in their given order.
    std::stable_sort(points.begin(), end, cooler);
}

std::optional<double> FanCurve::percent(double x) const {
    // Curves are a handful of points and almost always stored sorted: use them in place then.
    if (std::all_of(points.begin(), points.end(), placeable) && std::is_sorted(points.begin(), points.end(), cooler)) {
        return interpolate(points, x);
    }
    // The method is const, so the stored points stay as they are. It copies only the finite points
    // and sorts the copy.
    std::vector<CurvePoint> sorted;
    sorted.reserve(points.size());
    std::copy_if(points.begin(), points.end(), std::back_inserter(sorted), placeable);
    std::stable_sort(sorted.begin(), sorted.end(), cooler);
    return interpolate(sorted, x);
}

void to_json(Json& json, const FanCurve& curve) {
    json = Json{{"sensor", curve.sensor},
                {"points", curve.points},
                {"hysteresis", JsonWrite::number(curve.hysteresis, "hysteresis")}};
}

void from_json(const Json& json, FanCurve& curve) {
    using namespace JsonRead;
    object(json, "curve");
    // Decodes into a fresh curve and assigns only at the end, so a throw leaves curve unchanged.
    // The points keep their JSON order and are not sorted.
    FanCurve result;
    result.sensor = decodeSensorGroup(required(json, "sensor"));
    for (const auto& point : array(required(json, "points"), "points"))
        result.points.push_back(point.get<CurvePoint>());
    result.hysteresis = number(required(json, "hysteresis"), "hysteresis");
    curve = std::move(result);
}
