// One set of strip painters used for a whole drawing gives the pixels of a new
// set for every stroke and fill: nothing of one call's state (hints, pen,
// transform, opacity, composition, clip) reaches the next.

#include <gtest/gtest.h>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <cmath>
#include <vector>

#include "MorvaneFanControl/ui/charts/Strips.h"

namespace morvane {
namespace {

// A wave across width, 60 high, from x 5 on.
QPainterPath wave(double width, double phase) {
    QPainterPath path;
    path.moveTo(5, 30 + 20 * std::sin(phase));
    for (double x = 15; x < width; x += 10) {
        path.quadTo(x - 5, 30 + 25 * std::sin(x / 23 + phase), x, 30 + 20 * std::sin(x / 31 + phase));
    }
    return path;
}

QImage blank(qreal ratio) {
    QImage image(QSize(530, 150) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(28, 30, 36));
    return image;
}

// Strokes and fills in turn into image, with the painter's state changed
// between them: through kept or through a new set of strip painters for each call.
void draw(QImage& image, double phase, strips::Painters* kept) {
    QPainter painter(&image);
    if (kept) kept->begin(painter);
    const auto stroke = [&](const QPainterPath& path, const QPen& pen) {
        kept ? kept->stroke(path, pen) : strips::stroke(painter, path, pen);
    };
    const auto fillUnder = [&](const QPainterPath& series, double baseline, double first, double last,
                               const QBrush& brush) {
        kept ? kept->fillUnder(series, baseline, first, last, brush)
             : strips::fillUnder(painter, series, baseline, first, last, brush);
    };
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient gradient(0, 0, 0, 60);
    gradient.setColorAt(0, QColor(80, 160, 255, 90));
    gradient.setColorAt(1, QColor(80, 160, 255, 5));
    fillUnder(wave(520, phase), 60, 5, 515, gradient);
    stroke(wave(520, phase), QPen(QColor(80, 160, 255), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));

    painter.save();
    painter.translate(0, 70.5);
    painter.setOpacity(0.6);
    stroke(wave(480, phase + 1), QPen(QColor(255, 120, 60), 5, Qt::DashLine, Qt::FlatCap, Qt::MiterJoin));
    painter.restore();

    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setClipRect(QRectF(40, 10, 300, 120));
    stroke(wave(520, phase + 2), QPen(QColor(200, 220, 90), 1.5));
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    fillUnder(wave(400, phase + 3), 140, 5, 395, QColor(90, 40, 120, 70));
    if (kept) kept->end();
}

std::vector<QString> warnings;

void keepWarning(QtMsgType, const QMessageLogContext&, const QString& message) { warnings.push_back(message); }

// Kept through two drawings into the same image and one into another.
TEST(StripsTest, PaintersKeptAcrossCallsAndDrawingsGiveThePixelsOfNewOnesForEachCall) {
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    for (const qreal ratio : {1.0, 2.0}) {
        strips::Painters kept;
        QImage image = blank(ratio);
        for (const double phase : {0.0, 1.5}) {
            draw(image, phase, &kept);
            QImage fresh = blank(ratio);
            draw(fresh, 0, nullptr);
            if (phase != 0) draw(fresh, phase, nullptr);
            EXPECT_EQ(image, fresh) << "phase " << phase << " at ratio " << ratio;
        }
        QImage other = blank(ratio);
        draw(other, 3, &kept);
        QImage fresh = blank(ratio);
        draw(fresh, 3, nullptr);
        EXPECT_EQ(other, fresh) << "another image at ratio " << ratio;
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.empty()) << "the painters end as they began: " << warnings.front().toStdString();
}

}  // namespace
}  // namespace morvane
