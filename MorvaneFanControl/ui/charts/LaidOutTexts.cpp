/*
 * Keeps each short text's glyph runs, ascent and advance per font, so a text is laid out once and
 * then drawn from its glyphs. laidOut finds the font's face and the text, or lays the text out as
 * one line and stores it; draw and width both go through it. After 256 stored texts across all
 * fonts, every face is dropped and the count starts again.
 */
#include "MorvaneFanControl/ui/charts/LaidOutTexts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace morvane {

LaidOutTexts::Face& LaidOutTexts::face(const QFont& font) {
    // Fonts equal in every attribute lay a text out alike.
    for (Face& face : faces_)
        if (face.font == font) return face;
    return faces_.emplace_back(Face{font, {}});
}

const LaidOutTexts::Text& LaidOutTexts::laidOut(const QFont& font, const QString& text) {
    const Face& known = face(font);
    // Each text is laid out with QTextLayout as a single line whose top sits at the origin.
    if (const auto found = known.texts.constFind(text); found != known.texts.constEnd()) return *found;
    if (count_ >= limit) {
        faces_.clear();
        count_ = 0;
    }
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    Text laid{layout.glyphRuns(), line.ascent(), QFontMetricsF(font).horizontalAdvance(text)};
    ++layouts_;
    ++count_;
    // The face is looked up again because the clearing above may have removed the one found
    // earlier.
    return *face(font).texts.insert(text, std::move(laid));
}

void LaidOutTexts::draw(QPainter& painter, const QFont& font, QPointF origin, const QString& text) {
    const Text& laid = laidOut(font, text);
    // Glyph runs are positioned from the line's top, so the origin is raised by the ascent to put
    // the baseline at the origin.
    const QPointF topLeft = origin - QPointF(0, laid.ascent);
    for (const QGlyphRun& run : laid.runs) painter.drawGlyphRun(topLeft, run);
}

double LaidOutTexts::width(const QFont& font, const QString& text) { return laidOut(font, text).width; }

}  // namespace morvane
