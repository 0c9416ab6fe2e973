#pragma once
// Fonts in points as the interface is laid out: one point is one
// device-independent pixel. The system font is Inter; CJK text falls back to
// Noto Sans CJK.

#include <QFont>
#include <QString>

class QPainter;
class QPointF;

namespace morvane::kit {

// The platform's interface font at size points.
QFont systemFont(double size, QFont::Weight weight = QFont::Normal);
// Theme::display at size points.
QFont displayFont(double size, QFont::Weight weight = QFont::Normal);

// Width of text where every digit takes the width of the widest digit.
double tabularWidth(const QFont& font, const QString& text);
// Draws text with digits of equal width, its baseline starting at origin.
void drawTabular(QPainter& painter, const QPointF& origin, const QString& text);

}  // namespace morvane::kit
