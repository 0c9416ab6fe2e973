/*
 * Draws the tray item's face into an image and keeps the status text. It raises textChanged only
 * when the text really differs, so its owner redraws no more often than the text changes.
 */
#include "MorvaneFanControl/screens/panel/MenuBarLabel.h"

#include <QPainter>
#include <cmath>

#include "MorvaneFanControl/core/model/MenuBarStatus.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/Symbols.h"

namespace morvane {
namespace {

constexpr double labelSpacing = 4;

}  // namespace

const std::string& MenuBarLabel::symbol() {
    static const std::string name = kit::Symbols::exists("fanblades") ? "fanblades" : "wind";
    return name;
}

QImage MenuBarLabel::render(const std::string& symbol, const QString& text, double height, double devicePixelRatio,
                            const QColor& color) {
    // The font and the symbol box scale with height. At 22 points the font is 13.64 and the box
    // 17.6, which leaves an inset of 2.2 above and below.
    const QFont font = kit::systemFont(height * 0.62, QFont::Medium);
    const double side = height * 0.8;
    const double textWidth = text.isEmpty() ? 0 : std::ceil(kit::tabularWidth(font, text));
    // With no text the image is a square of height with the symbol centred. Otherwise the symbol
    // starts at x 0, and the inset is added once after the text.
    const double width = text.isEmpty() ? height : side + labelSpacing + textWidth + (height - side) / 2;
    // The bitmap is sized in device pixels, rounded up, while setDevicePixelRatio keeps painting
    // in points.
    QImage image(QSize(int(std::ceil(width * devicePixelRatio)), int(std::ceil(height * devicePixelRatio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double inset = (height - side) / 2;
    const QRectF symbolBox(text.isEmpty() ? inset : 0, inset, side, side);
    kit::Symbols::paint(painter, symbolBox, symbol, color);
    if (!text.isEmpty()) {
        painter.setFont(font);
        painter.setPen(color);
        const QFontMetricsF metrics(font);
        // Centres the span from the glyphs' ascent to their descent vertically in the image.
        const double baseline = (height + metrics.ascent() - metrics.descent()) / 2;
        kit::drawTabular(painter, QPointF(side + labelSpacing, baseline), text);
    }
    return image;
}

MenuBarLabel::MenuBarLabel(MenuBarStatus& status, QObject* parent)
    : QObject(parent), text_(QString::fromStdString(status.text())) {
    // Compares the new text with the kept one, so a changed signal that brings the same text emits
    // nothing.
    connect(&status, &MenuBarStatus::changed, this, [this, &status] {
        const QString text = QString::fromStdString(status.text());
        if (text == text_) return;
        text_ = text;
        emit textChanged(text_);
    });
}

}  // namespace morvane
