/*
 * Converts between data values and positions inside a plot frame with one linear scale per axis,
 * each conversion the inverse of its partner. Every conversion returns nothing when the frame is
 * empty or the domain is unusable, and drops any result that is not finite.
 */
#include "MorvaneFanControl/ui/charts/ChartProxy.h"

#include <cmath>

namespace morvane {

namespace {

// Both ends must be finite and upper strictly above lower, so the spans the conversions divide by
// are never zero; NaN ends fail here too.
bool usable(ClosedRange range) {
    return std::isfinite(range.lower) && std::isfinite(range.upper) && range.upper > range.lower;
}

std::optional<double> finite(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

ChartProxy::ChartProxy(QRectF plotFrame, ClosedRange xDomain, ClosedRange yDomain)
    : frame_(plotFrame), x_(xDomain), y_(yDomain) {}

std::optional<QRectF> ChartProxy::plotFrame() const {
    if (!(frame_.width() > 0) || !(frame_.height() > 0)) return std::nullopt;
    return frame_;
}

std::optional<double> ChartProxy::positionForX(double value) const {
    if (!plotFrame() || !usable(x_)) return std::nullopt;
    // Example: domain 20...100 and width 400 put 60 at (60 − 20) / 80 × 400 = 200, and xAt(200)
    // gives back 20 + 200 / 400 × 80 = 60.
    return finite((value - x_.lower) / (x_.upper - x_.lower) * frame_.width());
}

// Vertical positions grow downwards: the domain's upper end is at the top.
std::optional<double> ChartProxy::positionForY(double value) const {
    if (!plotFrame() || !usable(y_)) return std::nullopt;
    return finite((y_.upper - value) / (y_.upper - y_.lower) * frame_.height());
}

std::optional<double> ChartProxy::xAt(double position) const {
    if (!plotFrame() || !usable(x_)) return std::nullopt;
    return finite(x_.lower + position / frame_.width() * (x_.upper - x_.lower));
}

std::optional<double> ChartProxy::yAt(double position) const {
    if (!plotFrame() || !usable(y_)) return std::nullopt;
    return finite(y_.upper - position / frame_.height() * (y_.upper - y_.lower));
}

}  // namespace morvane
