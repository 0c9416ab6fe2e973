// The series' own strokes and areas against the painter's antialiased ones:
// the pixels differ only within two device pixels of an edge of the shape,
// over a plain card and over a transparent layer, at pixel ratios 1 and 2.

#include <gtest/gtest.h>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <cmath>
#include <functional>

#include "MorvaneFanControl/ui/charts/SeriesRaster.h"

namespace morvane {
namespace {

// A wave across the image as the history chart draws a series: quadratic
// pieces through the midpoints between samples 7 points apart.
QPainterPath wave(double phase) {
    std::vector<QPointF> samples;
    for (double x = 6; x < 290; x += 7) samples.emplace_back(x, 40 + 25 * std::sin(x / 17 + phase));
    QPainterPath path;
    path.moveTo(samples.front());
    for (std::size_t i = 1; i + 1 < samples.size(); ++i) path.quadTo(samples[i], (samples[i] + samples[i + 1]) / 2);
    path.lineTo(samples.back());
    return path;
}

using Drawing = std::function<void(QPainter&)>;

QImage drawn(const Drawing& draw, qreal ratio, const QColor& beneath) {
    QImage image(QSize(300, 90) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(beneath);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return image;
}

// How many pixels of a and b differ, and how many of those lie farther than
// two pixels from an edge of the shape: a pixel of shape (the shape in
// opaque white over black) neither black nor white, or one beside another
// value.
struct Changes {
    int changed = 0;
    int awayFromEdges = 0;
};

Changes compare(const QImage& a, const QImage& b, const QImage& shape) {
    const auto edge = [&shape](int x, int y) {
        const QRgb v = shape.pixel(x, y);
        if (v != qRgb(0, 0, 0) && v != qRgb(255, 255, 255)) return true;
        for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
            const QPoint n = QPoint(x, y) + d;
            if (shape.rect().contains(n) && shape.pixel(n) != v) return true;
        }
        return false;
    };
    Changes changes;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) == b.pixel(x, y)) continue;
            ++changes.changed;
            bool near = false;
            for (int dy = -2; dy <= 2 && !near; ++dy) {
                for (int dx = -2; dx <= 2 && !near; ++dx)
                    near = shape.rect().contains(x + dx, y + dy) && edge(x + dx, y + dy);
            }
            if (!near) ++changes.awayFromEdges;
        }
    }
    return changes;
}

TEST(SeriesRasterTest, StrokesAndAreasDifferFromThePaintersOnlyAlongTheirEdges) {
    const QPainterPath series = wave(0.3);
    QLinearGradient gradient(0, 10, 0, 80);
    gradient.setColorAt(0, QColor(40, 120, 250, 90));
    gradient.setColorAt(1, QColor(40, 120, 250, 5));
    const QColor line(250, 120, 40);
    struct Case {
        const char* what;
        Drawing ours, painters, shape;
    };
    const auto under = [&series](double baseline) {
        QPainterPath area = series;
        area.lineTo(series.currentPosition().x(), baseline);
        area.lineTo(series.elementAt(0).x, baseline);
        area.closeSubpath();
        return area;
    };
    const Case cases[] = {
        {"stroke", [&](QPainter& p) { raster::stroke(p, series, 2, line); },
         [&](QPainter& p) {
             p.setPen(QPen(line, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.drawPath(series);
         },
         [&](QPainter& p) {
             p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.drawPath(series);
         }},
        {"area",
         [&](QPainter& p) {
             raster::fillUnder(p, series, 80, series.elementAt(0).x, series.currentPosition().x(), gradient);
         },
         [&](QPainter& p) { p.fillPath(under(80), gradient); }, [&](QPainter& p) { p.fillPath(under(80), Qt::white); }},
    };
    for (const Case& c : cases) {
        for (const qreal ratio : {1.0, 2.0}) {
            for (const QColor beneath : {QColor(30, 32, 40), QColor(Qt::transparent)}) {
                const QImage ours = drawn(c.ours, ratio, beneath);
                const QImage painters = drawn(c.painters, ratio, beneath);
                const Changes changes = compare(ours, painters, drawn(c.shape, ratio, Qt::black));
                EXPECT_EQ(changes.awayFromEdges, 0) << c.what << " at " << ratio << " over " << beneath.alpha();
                // The shape is there: most of its pixels are the painter's.
                EXPECT_LT(changes.changed, 300 * 90 * ratio * ratio / 20) << c.what;
            }
        }
    }
}

// Drawn through the painter where there is no image of 32 bits to draw into.
TEST(SeriesRasterTest, OtherTargetsAreDrawnThroughThePainter) {
    QImage image(300, 90, QImage::Format_RGB16);
    image.fill(Qt::black);
    QPainter painter(&image);
    raster::stroke(painter, wave(0), 2, Qt::white);
    raster::fillUnder(painter, wave(0), 80, 6, 286, QColor(Qt::white));
    painter.end();
    EXPECT_EQ(image.pixelColor(150, 85), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(150, 79), QColor(Qt::white));
}

}  // namespace
}  // namespace morvane
