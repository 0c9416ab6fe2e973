// The kept layer puts back exactly what drawing straight gives: single pixels
// at every place within and across the runs of the pixels beneath, however
// long those runs are, and pieces redrawn one at a time over a plain
// background while the rest of the target holds something else.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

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

TEST(BackdropLayerTest, PutsBackEveryChangedPixelOverRunsOfAnyLength) {
    BackdropLayer straight;
    straight.setKeeping(false);
    BackdropLayer kept;
    for (const int shift : {0, 1, 15, 16, 17}) {
        kept.invalidate();
        EXPECT_EQ(drawn(kept, dots(shift)), drawn(straight, dots(shift))) << "drawn anew, shift " << shift;
        EXPECT_EQ(drawn(kept, dots(shift)), drawn(straight, dots(shift))) << "put back, shift " << shift;
    }
    EXPECT_EQ(kept.draws(), 5);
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

    // A piece over other pixels than the layer was drawn over is drawn anew.
    const QRect piece(50, 0, 200, 40);
    EXPECT_EQ(drawnWithin(kept, runsBeneath(), piece, dots(3)), drawnWithin(straight, runsBeneath(), piece, dots(3)));
    EXPECT_EQ(kept.draws(), 2);
}

}  // namespace
}  // namespace morvane
