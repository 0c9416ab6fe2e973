// The kept layer gives what drawing straight gives: exactly for opaque
// pixels, at every place within and across the runs of the pixels beneath,
// and for pieces redrawn one at a time while the rest of the target holds
// something else; antialiased and translucent drawing differs only by the
// rounding of blending in two steps.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include "MorvaneFanControl/ui/kit/BackdropLayer.h"

namespace morvane {
namespace {

// Rows of runs of 1, 2, ... 70 pixels, each run another colour; every fifth row
// one colour across.
QImage runsBeneath() {
    QImage image(300, 40, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        int length = 1 + y % 3;
        int left = length;
        QRgb value = qRgb(10, 20, 30 + y);
        for (int x = 0; x < image.width(); ++x) {
            if (y % 5 != 0 && --left < 0) {
                length = length % 70 + 1 + y % 4;
                left = length - 1;
                value = qRgb(10 + x % 200, 20 + length, 30 + y);
            }
            row[x] = value;
        }
    }
    return image;
}

// One pixel at each x of every row, a little further along each row, and a
// few runs of pixels.
BackdropLayer::Draw dots(int shift) {
    return [shift](QPainter& painter) {
        for (int y = 0; y < 40; ++y) {
            for (int x = (y * 7 + shift) % 37; x < 300; x += 37 + y % 5)
                painter.fillRect(QRect(x, y, 1, 1), QColor(250, 240, 0));
        }
        painter.fillRect(QRect(15, 3, 18, 2), QColor(0, 250, 0));
        painter.fillRect(QRect(100, 8, 33, 1), QColor(0, 250, 0));
        painter.fillRect(QRect(299, 9, 1, 1), QColor(0, 250, 0));
    };
}

QImage drawn(BackdropLayer& layer, const BackdropLayer::Draw& draw) {
    QImage image = runsBeneath();
    QPainter painter(&image);
    layer.paint(painter, QRectF(image.rect()), draw);
    return image;
}

QImage drawnStraight(const BackdropLayer::Draw& draw) {
    QImage image = runsBeneath();
    QPainter painter(&image);
    draw(painter);
    return image;
}

TEST(BackdropLayerTest, PutsBackEveryChangedPixelOverRunsOfAnyLength) {
    BackdropLayer kept;
    for (const int shift : {0, 1, 15, 16, 17}) {
        kept.invalidate();
        EXPECT_EQ(drawn(kept, dots(shift)), drawnStraight(dots(shift))) << "drawn anew, shift " << shift;
        EXPECT_EQ(drawn(kept, dots(shift)), drawnStraight(dots(shift))) << "put back, shift " << shift;
    }
    EXPECT_EQ(kept.draws(), 5);
}

// Overlapping antialiased, translucent shapes: each channel of each pixel
// within 2 of drawing straight; and the layer lands on the same pixels at a
// scale of 2 and at a fraction of a pixel from the target's grid.
TEST(BackdropLayerTest, AntialiasedDrawingDiffersOnlyByRounding) {
    const BackdropLayer::Draw shapes = [](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(250, 200, 20, 160), 2.5));
        painter.setBrush(QColor(20, 120, 240, 90));
        painter.drawEllipse(QRectF(20.3, 4.6, 60, 30));
        painter.drawEllipse(QRectF(50.8, 2.1, 70, 33));
        painter.drawLine(QPointF(130.2, 3), QPointF(290.7, 37.4));
    };
    for (const qreal ratio : {1.0, 2.0}) {
        for (const QPointF shift : {QPointF(0, 0), QPointF(0.5, 0.25)}) {
            QImage straight(QSize(300, 40) * ratio, QImage::Format_ARGB32_Premultiplied);
            straight.setDevicePixelRatio(ratio);
            for (int y = 0; y < straight.height(); ++y) {
                for (int x = 0; x < straight.width(); ++x)
                    straight.setPixel(x, y, qRgb(40 + y % 60, 44 + (x / 64) % 4, 52 + y % 7));
            }
            QImage kept = straight;
            BackdropLayer layer;
            {
                QPainter painter(&kept);
                painter.translate(shift);
                layer.paint(painter, QRectF(0, 0, 300, 40), shapes);
                QPainter direct(&straight);
                direct.translate(shift);
                shapes(direct);
            }
            int most = 0;
            for (int y = 0; y < kept.height(); ++y) {
                for (int x = 0; x < kept.width(); ++x) {
                    const QRgb a = kept.pixel(x, y);
                    const QRgb b = straight.pixel(x, y);
                    most = std::max({most, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                     std::abs(qBlue(a) - qBlue(b))});
                }
            }
            EXPECT_LE(most, 2) << "ratio " << ratio << " shift " << shift.x();
        }
    }
}

// A target whose piece holds one colour everywhere and the rest another
// drawing (what a widget redrawn piece by piece shows beyond the piece).
QImage plainOnly(const QRect& piece) {
    QImage image = runsBeneath();
    QPainter(&image).fillRect(piece, QColor(40, 50, 60));
    return image;
}

QImage drawnWithin(BackdropLayer& layer, QImage image, const QRect& piece, const BackdropLayer::Draw& draw) {
    QPainter painter(&image);
    painter.setClipRect(piece);
    layer.paint(painter, QRectF(image.rect()), draw);
    painter.end();
    return image;
}

TEST(BackdropLayerTest, PiecesRedrawnOverAPlainBackgroundShareOneLayer) {
    BackdropLayer straight;
    straight.setKeeping(false);
    BackdropLayer kept;
    const QRect pieces[] = {{0, 0, 100, 40}, {120, 5, 150, 20}, {37, 0, 1, 40}};
    for (const QRect& piece : pieces) {
        EXPECT_EQ(drawnWithin(kept, plainOnly(piece), piece, dots(3)),
                  drawnWithin(straight, plainOnly(piece), piece, dots(3)))
            << piece.x();
    }
    EXPECT_EQ(kept.draws(), 1);

    // A piece over other pixels than the layer was drawn over: the same layer.
    const QRect piece(50, 0, 200, 40);
    EXPECT_EQ(drawnWithin(kept, runsBeneath(), piece, dots(3)), drawnWithin(straight, runsBeneath(), piece, dots(3)));
    EXPECT_EQ(kept.draws(), 1);
}

}  // namespace
}  // namespace morvane
