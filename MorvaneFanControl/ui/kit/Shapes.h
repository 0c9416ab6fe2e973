#pragma once
// The shapes and fills every component is drawn with.

#include <QLinearGradient>
#include <QPainterPath>
#include <QRectF>
#include <QRegion>

class QPainter;
class QWidget;

namespace morvane::kit {

// A rectangle with rounded corners of radius (clamped to half the shorter side).
QPainterPath roundedRect(const QRectF& rect, double radius);
// The pixels of roundedRect over size: a mask that cuts a window's or a child's
// corners round where nothing can be drawn translucent (an X display without
// a compositor).
QRegion roundedRegion(const QSize& size, double radius);
// A rectangle whose shorter sides are half circles.
QPainterPath capsule(const QRectF& rect);

// Strokes a border of width inside the outline of roundedRect(rect, radius).
void innerBorder(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double width = 1);

// palette accent at the leading edge of rect to palette accent2 at its trailing edge.
QLinearGradient accentGradient(const QRectF& rect, const QWidget* widget);
// Any two colours, leading to trailing.
QLinearGradient horizontalGradient(const QRectF& rect, const QColor& leading, const QColor& trailing);

}  // namespace morvane::kit
