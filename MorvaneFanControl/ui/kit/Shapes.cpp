#include "MorvaneFanControl/ui/kit/Shapes.h"

#include <QPainter>
#include <algorithm>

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

QRegion roundedRegion(const QSize& size, double radius) {
    return QRegion(roundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius).toFillPolygon().toPolygon());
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
