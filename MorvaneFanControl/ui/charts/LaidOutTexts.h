#pragma once
// Short texts laid out once and drawn again from their glyphs: a chart draws
// the same few labels on every paint. Drawing a text from here gives the
// pixels of QPainter::drawText at the same baseline point.

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QString>
#include <vector>

class QPainter;

namespace morvane {

class LaidOutTexts {
public:
    // Draws text in font with its baseline starting at origin.
    void draw(QPainter& painter, const QFont& font, QPointF origin, const QString& text);
    // The advance of text in font (QFontMetricsF::horizontalAdvance).
    double width(const QFont& font, const QString& text);
    // How many texts were laid out since the start.
    int layouts() const { return layouts_; }

private:
    struct Text {
        QList<QGlyphRun> runs;
        double ascent = 0;
        double width = 0;
    };
    // The texts of one font: a chart draws in two or three.
    struct Face {
        QFont font;
        QHash<QString, Text> texts;
    };
    const Text& laidOut(const QFont& font, const QString& text);
    Face& face(const QFont& font);

    // Labels of a chart: a few dozen; the store starts over beyond this.
    static constexpr qsizetype limit = 256;
    std::vector<Face> faces_;
    qsizetype count_ = 0;
    int layouts_ = 0;
};

}  // namespace morvane
