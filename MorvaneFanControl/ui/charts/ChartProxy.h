#pragma once
// The conversions between a chart's data and its plot area: linear scales
// over a horizontal and a vertical domain. Positions are in the plot area's
// own space (0,0 at its top left); every conversion can fail.

#include <QRectF>
#include <optional>

#include "MorvaneFanControl/ui/charts/ClosedRange.h"

namespace morvane {

class ChartProxy {
public:
    ChartProxy(QRectF plotFrame, ClosedRange xDomain, ClosedRange yDomain);

    // The plot area in the chart's coordinates; none when it is empty.
    std::optional<QRectF> plotFrame() const;
    std::optional<double> positionForX(double value) const;
    std::optional<double> positionForY(double value) const;
    std::optional<double> xAt(double position) const;
    std::optional<double> yAt(double position) const;

private:
    QRectF frame_;
    ClosedRange x_;
    ClosedRange y_;
};

}  // namespace morvane
