// One set of strip painters used for a whole drawing gives the pixels of a new
// set for every stroke and fill: nothing of one call's state (hints, pen,
// transform, opacity, composition, clip) reaches the next.

#include <gtest/gtest.h>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <cmath>
#include <optional>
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

// Strokes and fills in turn, with the painter's state changed between them:
// through one set of strip painters (kept) or a new set for each call.
QImage drawn(qreal ratio, bool kept) {
    QImage image(QSize(530, 150) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(28, 30, 36));
    QPainter painter(&image);
    std::optional<strips::Painters> strips;
    if (kept) strips.emplace(painter);
    struct {
        QPainter& painter;
        std::optional<strips::Painters>& kept;
        void stroke(const QPainterPath& path, const QPen& pen) {
            kept ? kept->stroke(path, pen) : strips::stroke(painter, path, pen);
        }
        void fillUnder(const QPainterPath& series, double baseline, double first, double last, const QBrush& brush) {
            kept ? kept->fillUnder(series, baseline, first, last, brush)
                 : strips::fillUnder(painter, series, baseline, first, last, brush);
        }
    } draw{painter, strips};
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient gradient(0, 0, 0, 60);
    gradient.setColorAt(0, QColor(80, 160, 255, 90));
    gradient.setColorAt(1, QColor(80, 160, 255, 5));
    draw.fillUnder(wave(520, 0), 60, 5, 515, gradient);
    draw.stroke(wave(520, 0), QPen(QColor(80, 160, 255), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));

    painter.save();
    painter.translate(0, 70.5);
    painter.setOpacity(0.6);
    draw.stroke(wave(480, 1), QPen(QColor(255, 120, 60), 5, Qt::DashLine, Qt::FlatCap, Qt::MiterJoin));
    painter.restore();

    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setClipRect(QRectF(40, 10, 300, 120));
    draw.stroke(wave(520, 2), QPen(QColor(200, 220, 90), 1.5));
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    draw.fillUnder(wave(400, 3), 140, 5, 395, QColor(90, 40, 120, 70));
    strips.reset();
    painter.end();
    return image;
}

std::vector<QString> warnings;

void keepWarning(QtMsgType, const QMessageLogContext&, const QString& message) { warnings.push_back(message); }

TEST(StripsTest, PaintersKeptForADrawingGiveThePixelsOfNewOnesForEachCall) {
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    for (const qreal ratio : {1.0, 2.0}) EXPECT_EQ(drawn(ratio, true), drawn(ratio, false)) << "at ratio " << ratio;
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.empty()) << "the painters end as they began: " << warnings.front().toStdString();
}

}  // namespace
}  // namespace morvane
