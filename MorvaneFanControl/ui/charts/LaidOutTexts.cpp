#include "MorvaneFanControl/ui/charts/LaidOutTexts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace morvane {

const LaidOutTexts::Text& LaidOutTexts::laidOut(const QFont& font, const QString& text) {
    const QString key = font.key() + QChar(0) + text;
    if (const auto found = texts_.constFind(key); found != texts_.constEnd()) return *found;
    if (texts_.size() >= limit) texts_.clear();
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    Text laid{layout.glyphRuns(), line.ascent(), QFontMetricsF(font).horizontalAdvance(text)};
    ++layouts_;
    return *texts_.insert(key, std::move(laid));
}

void LaidOutTexts::draw(QPainter& painter, const QFont& font, QPointF origin, const QString& text) {
    const Text& laid = laidOut(font, text);
    const QPointF topLeft = origin - QPointF(0, laid.ascent);
    for (const QGlyphRun& run : laid.runs) painter.drawGlyphRun(topLeft, run);
}

double LaidOutTexts::width(const QFont& font, const QString& text) { return laidOut(font, text).width; }

}  // namespace morvane
