#include "MorvaneFanControl/ui/kit/Shapes.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "MorvaneFanControl/ui/kit/Environment.h"

namespace morvane::kit {

// Plain circular corners: at the radii used here (4 to 14 points) a
// continuous-curvature corner differs from a circular one by well under a
// device pixel, so the simpler path serves.
QPainterPath roundedRect(const QRectF& rect, double radius) {
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    QPainterPath path;
    path.addRoundedRect(rect, r, r);
    return path;
}

// Row by row: a pixel belongs to the region when its centre lies inside the
// corner's circle, and each row is cut alike at both ends, so the four corners
// are mirror images of one another and meet the border drawn on roundedRect.
QRegion roundedRegion(const QSize& size, double radius) {
    const int wide = size.width();
    const int high = size.height();
    if (wide <= 0 || high <= 0) return {};
    const double r = std::clamp(radius, 0.0, std::min(wide, high) / 2.0);
    const int band = static_cast<int>(std::ceil(r));
    QRegion region(0, std::min(band, high), wide, std::max(0, high - 2 * band));
    for (int row = 0; row < band && row < high - row; ++row) {
        const double dy = r - (row + 0.5);
        const double reach = dy > 0 ? std::sqrt(std::max(0.0, r * r - dy * dy)) : r;
        const int inset = std::max(0, static_cast<int>(std::ceil(r - reach - 0.5)));
        if (2 * inset >= wide) continue;
        region += QRect(inset, row, wide - 2 * inset, 1);
        if (high - 1 - row != row) region += QRect(inset, high - 1 - row, wide - 2 * inset, 1);
    }
    return region;
}

QPainterPath capsule(const QRectF& rect) { return roundedRect(rect, std::min(rect.width(), rect.height()) / 2); }

void innerBorder(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double width) {
    if (color.alpha() == 0 || width <= 0) return;
    const double half = width / 2;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, width));
    painter.drawPath(roundedRect(rect.adjusted(half, half, -half, -half), std::max(radius - half, 0.0)));
    painter.restore();
}

QLinearGradient horizontalGradient(const QRectF& rect, const QColor& leading, const QColor& trailing) {
    QLinearGradient gradient(rect.left(), 0, rect.right(), 0);
    gradient.setColorAt(0, leading);
    gradient.setColorAt(1, trailing);
    return gradient;
}

QLinearGradient accentGradient(const QRectF& rect, const QWidget* widget) {
    return horizontalGradient(rect, color(Palette::Field::accent, widget), color(Palette::Field::accent2, widget));
}

}  // namespace morvane::kit
