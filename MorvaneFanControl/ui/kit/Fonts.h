#pragma once
// Every font of the interface, in points as the interface is laid out: one
// point is one device-independent pixel. The interface font is Inter, the
// display font Space Grotesk; a glyph a font lacks comes from the next family
// in order: display font, interface font, then Noto Sans CJK in the variant of
// the language in force.

#include <QFont>
#include <QString>
#include <QStringList>

class QPainter;
class QPointF;

namespace morvane::kit {

// The platform's interface font at size points.
QFont systemFont(double size, QFont::Weight weight = QFont::Normal);
// The display font at size points.
QFont displayFont(double size, QFont::Weight weight = QFont::Normal);
// A font of fixed pitch at size points, for raw identifiers such as SMC keys.
QFont monospacedFont(double size, QFont::Weight weight = QFont::Normal);
// Makes the interface font at 13 points the application's font, so that the
// platform's own controls (pickers, their lists, menus, push buttons) use it.
void useInterfaceFont();
// The families a font of the interface tries in order, starting with first.
QStringList families(const QString& first);
// The size of font in points of the interface.
double points(const QFont& font);

// Width of text where every digit takes the width of the widest digit.
double tabularWidth(const QFont& font, const QString& text);
// Draws text with digits of equal width, its baseline starting at origin.
void drawTabular(QPainter& painter, const QPointF& origin, const QString& text);

}  // namespace morvane::kit
