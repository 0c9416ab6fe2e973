/*
 * Draws a capsule holding an optional symbol and text in one resolved colour, with the same colour
 * at reduced alpha behind them. Each setter ignores unchanged values and tells the layout again
 * only when the size can change. sizeHint and paintEvent use the same font, padding and spacing,
 * so the drawn content fits the hinted size.
 */
#include "MorvaneFanControl/ui/kit/Pill.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/PlainText.h"
#include "MorvaneFanControl/ui/kit/Shapes.h"
#include "MorvaneFanControl/ui/kit/Symbols.h"

namespace morvane {

namespace {

constexpr double pillPaddingX = 9;
constexpr double pillPaddingY = 4;
constexpr double pillSpacing = 5;
constexpr double pillSymbolSize = 10;

// A single font source keeps measuring and drawing in step.
QFont textFont() { return kit::systemFont(11, QFont::Medium); }

}  // namespace

Pill::Pill(const QString& text, std::optional<std::string> symbol, Color color, QWidget* parent)
    : QWidget(parent), text_(kit::plain(text)), symbol_(std::move(symbol)), color_(std::move(color)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Pill::setText(const QString& text) {
    const QString shown = kit::plain(text);
    // The text is compared after it is made plain, so texts that differ only in stripped
    // characters cause no relayout.
    if (shown == text_) return;
    text_ = shown;
    updateGeometry();
    update();
}

void Pill::setSymbol(std::optional<std::string> symbol) {
    if (symbol == symbol_) return;
    symbol_ = std::move(symbol);
    updateGeometry();
    update();
}

void Pill::setColor(Color color) {
    if (color == color_) return;
    color_ = std::move(color);
    // A colour does not change the size, so only a repaint is needed.
    update();
}

QSize Pill::sizeHint() const {
    const QFontMetricsF metrics(textFont());
    double width = metrics.horizontalAdvance(text_);
    double height = metrics.height();
    if (symbol_) {
        width += kit::Symbols::side(pillSymbolSize) + pillSpacing;
        height = std::max(height, kit::Symbols::side(pillSymbolSize));
    }
    // The content is padded 9 on each side and 4 above and below; for example, text 40 wide
    // without a symbol gives a width of 58.
    return {static_cast<int>(std::ceil(width + 2 * pillPaddingX)),
            static_cast<int>(std::ceil(height + 2 * pillPaddingY))};
}

void Pill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor foreground = kit::resolve(color_, this);
    QColor background = foreground;
    // The background keeps the colour at 14 % of its own alpha: an opaque colour gives 0.14, and
    // one at 0.5 gives 0.07.
    background.setAlphaF(static_cast<float>(foreground.alphaF() * backgroundOpacity));
    const QRectF bounds = rect();
    painter.fillPath(kit::capsule(bounds), background);

    // Drawing starts after the left padding, and a symbol pushes the text right by its side plus
    // 5.
    double x = pillPaddingX;
    const double middle = height() / 2.0;
    if (symbol_) {
        const double side = kit::Symbols::side(pillSymbolSize);
        kit::Symbols::paint(painter, QRectF(x, middle - side / 2, side, side), *symbol_, foreground);
        x += side + pillSpacing;
    }
    const QFont font = textFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(foreground);
    // The text is shortened at its end to the room between x and the right padding, clamped at
    // zero for a pill narrower than its content.
    painter.drawText(QPointF(x, middle - metrics.height() / 2 + metrics.ascent()),
                     metrics.elidedText(text_, Qt::ElideRight, std::max(0.0, width() - pillPaddingX - x)));
}

}  // namespace morvane
