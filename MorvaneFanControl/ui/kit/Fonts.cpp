#include "MorvaneFanControl/ui/kit/Fonts.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "MorvaneFanControl/core/theme/Theme.h"

namespace morvane::kit {

namespace {

// Qt sizes fonts in typographic points at the screen's logical resolution;
// the interface is laid out with one point per device-independent pixel.
QFont inPoints(QFont font, double size) {
    const auto* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    font.setPointSizeF(size * 72.0 / (dpi > 0 ? dpi : 96.0));
    return font;
}

double widestDigit(const QFontMetricsF& metrics) {
    double widest = 0;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    return widest;
}

}  // namespace

QFont systemFont(double size, QFont::Weight weight) {
    QFont font(QStringLiteral("Inter"));
    font.setWeight(weight);
    return inPoints(font, size);
}

QFont displayFont(double size, QFont::Weight weight) { return inPoints(Theme::display(size, weight), size); }

double tabularWidth(const QFont& font, const QString& text) {
    const QFontMetricsF metrics(font);
    const double digit = widestDigit(metrics);
    double width = 0;
    QString run;
    for (const QChar c : text) {
        if (c.isDigit()) {
            width += metrics.horizontalAdvance(run) + digit;
            run.clear();
        } else {
            run += c;
        }
    }
    return width + metrics.horizontalAdvance(run);
}

void drawTabular(QPainter& painter, const QPointF& origin, const QString& text) {
    const QFontMetricsF metrics(painter.font());
    const double digit = widestDigit(metrics);
    double x = origin.x();
    QString run;
    const auto flush = [&] {
        if (run.isEmpty()) return;
        painter.drawText(QPointF(x, origin.y()), run);
        x += metrics.horizontalAdvance(run);
        run.clear();
    };
    for (const QChar c : text) {
        if (!c.isDigit()) {
            run += c;
            continue;
        }
        flush();
        // Each digit centred in a cell as wide as the widest digit.
        painter.drawText(QPointF(x + (digit - metrics.horizontalAdvance(c)) / 2, origin.y()), QString(c));
        x += digit;
    }
    flush();
}

}  // namespace morvane::kit
