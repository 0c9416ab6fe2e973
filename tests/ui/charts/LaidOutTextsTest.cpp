// Texts drawn from their stored glyphs look like QPainter::drawText at the
// same point, and are laid out once.

#include <gtest/gtest.h>

#include <QPainter>

#include "MorvaneFanControl/ui/charts/LaidOutTexts.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "tests/ui/KitTestSupport.h"

namespace morvane {
namespace {

QImage drawn(qreal ratio, const std::function<void(QPainter&)>& draw) {
    QImage image(QSize(240, 40) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(30, 34, 40));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QColor(200, 210, 220));
    draw(painter);
    return image;
}

TEST(LaidOutTextsTest, DrawsThePixelsOfDrawTextAndLaysOutOnce) {
    kittest::useBundle();
    LaidOutTexts texts;
    // Digits, a time with a narrow space, letters, and Japanese (another font by fallback).
    const QString samples[] = {QStringLiteral("6000"), QString::fromUtf8("11:52\u202fAM"),
                               QStringLiteral("Hover for values"), QString::fromUtf8("温度 12:04")};
    for (const QFont& font : {kit::systemFont(10), kit::systemFont(11)}) {
        for (const QString& text : samples) {
            for (const qreal ratio : {1.0, 2.0}) {
                // A fractional origin, as the charts' centred labels have.
                const QPointF at(12.3, 26.7);
                const QImage expected = drawn(ratio, [&](QPainter& p) {
                    p.setFont(font);
                    p.drawText(at, text);
                });
                const QImage actual = drawn(ratio, [&](QPainter& p) { texts.draw(p, font, at, text); });
                EXPECT_EQ(actual, expected) << text.toStdString() << " at ratio " << ratio;
            }
            EXPECT_DOUBLE_EQ(texts.width(font, text), QFontMetricsF(font).horizontalAdvance(text));
        }
    }
    EXPECT_EQ(texts.layouts(), 8) << "each text in each font once";
}

}  // namespace
}  // namespace morvane
