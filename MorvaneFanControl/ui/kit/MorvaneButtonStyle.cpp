/*
 * Turns MorvaneButtonStyle into pixels for MorvaneButton. look() picks fill, border, colour and
 * opacity for primary or quiet and for pressed, and paintEvent overrides that for disabled
 * buttons. It then lays out an optional symbol and a title centred within the padding. The title
 * is shortened to fit, and its whole text goes into a tooltip that the button manages only while
 * no other code has replaced it.
 */
#include "MorvaneFanControl/ui/kit/MorvaneButtonStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/FocusRing.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/PlainText.h"
#include "MorvaneFanControl/ui/kit/Shapes.h"
#include "MorvaneFanControl/ui/kit/Symbols.h"

namespace morvane {

namespace {

constexpr double symbolSpacing = 6;

// One helper serves both sizeHint and paintEvent, so the measured and drawn title agree.
QFont buttonLabelFont() { return kit::systemFont(MorvaneButtonStyle::fontSize, QFont::DemiBold); }

}  // namespace

MorvaneButtonStyle::Look MorvaneButtonStyle::look(bool pressed) const {
    Look look;
    look.gradientFill = primary;
    // A primary fill is never used because gradientFill is set; quiet buttons fill with the
    // palette tile.
    look.fill = primary ? Color() : Theme::hex(Palette::Field::tile);
    look.foreground = primary ? Theme::onAccent() : Theme::hex(Palette::Field::text);
    // A primary button gets no border at all rather than a transparent one, so innerBorder is
    // skipped.
    look.border = primary ? std::nullopt : std::optional<Color>(Theme::hex(Palette::Field::line));
    look.opacity = pressed ? 0.8 : 1.0;
    return look;
}

MorvaneButton::MorvaneButton(const QString& text, bool primary, std::optional<std::string> symbol, QWidget* parent)
    : QPushButton(text, parent), style_{primary}, symbol_(std::move(symbol)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(buttonLabelFont());
    kit::giveFocusRing(this, MorvaneButtonStyle::radius);
}

void MorvaneButton::setPrimary(bool primary) {
    if (primary == style_.primary) return;
    style_.primary = primary;
    update();
}

// The symbol changes the width, so the layout is asked to measure again even if the symbol is the
// same.
void MorvaneButton::setSymbol(std::optional<std::string> symbol) {
    symbol_ = std::move(symbol);
    updateGeometry();
    update();
}

// Width is title plus symbol side and 6 of spacing, plus 2 × 14; for example, a title 60 wide
// without a symbol gives 88. Height is the taller of line and symbol plus 2 × 7.
QSize MorvaneButton::sizeHint() const {
    const QFontMetricsF metrics(buttonLabelFont());
    double width = metrics.horizontalAdvance(text());
    if (symbol_) width += kit::Symbols::side(MorvaneButtonStyle::fontSize) + symbolSpacing;
    const double height = std::max(metrics.height(), symbol_ ? kit::Symbols::side(MorvaneButtonStyle::fontSize) : 0.0);
    return {static_cast<int>(std::ceil(width + 2 * MorvaneButtonStyle::paddingX)),
            static_cast<int>(std::ceil(height + 2 * MorvaneButtonStyle::paddingY))};
}

void MorvaneButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // isDown is true while the button is held, which gives opacity 0.8.
    auto look = style_.look(isDown());
    if (!isEnabled()) {
        // A disabled button of either kind lies flat, without the accent, its
        // title muted: dimming the gradient alone leaves it looking ready in dark.
        look = MorvaneButtonStyle{false}.look(false);
        look.foreground = Theme::hex(Palette::Field::muted);
    }
    // The opacity applies to everything drawn after it: fill, border, symbol and title.
    painter.setOpacity(look.opacity);

    const QRectF bounds = rect();
    const auto shape = kit::roundedRect(bounds, MorvaneButtonStyle::radius);
    if (look.gradientFill) {
        painter.fillPath(shape, kit::accentGradient(bounds, this));
    } else {
        painter.fillPath(shape, kit::resolve(look.fill, this));
    }
    if (look.border) kit::innerBorder(painter, bounds, MorvaneButtonStyle::radius, kit::resolve(*look.border, this));

    const QColor foreground = kit::resolve(look.foreground, this);
    const QFont font = buttonLabelFont();
    const QFontMetricsF metrics(font);
    const double side = kit::Symbols::side(MorvaneButtonStyle::fontSize);
    const double textWidth = metrics.horizontalAdvance(text());
    const double content = textWidth + (symbol_ ? side + symbolSpacing : 0);
    // The content is centred but never starts left of the padding; when it is too wide it starts
    // at 14 and the title is shortened to the rest.
    double x = std::max(MorvaneButtonStyle::paddingX, (width() - content) / 2);
    const double middle = height() / 2.0;
    if (symbol_) {
        kit::Symbols::paint(painter, QRectF(x, middle - side / 2, side, side), *symbol_, foreground);
        x += side + symbolSpacing;
    }
    painter.setFont(font);
    painter.setPen(foreground);
    const QString title = kit::plain(text());
    const QString shown =
        metrics.elidedText(title, Qt::ElideRight, std::max(0.0, width() - MorvaneButtonStyle::paddingX - x));
    // The whole title in the tooltip while it is shortened; a tooltip the
    // screen set stays.
    const QString wanted = shown == title ? QString() : title;
    // The tooltip is replaced only while it is still the one this button set last, which is empty
    // at first, so a tooltip set by other code survives.
    if (toolTip() == ownTooltip_ && wanted != ownTooltip_) {
        ownTooltip_ = wanted;
        setToolTip(wanted);
    }
    // Centres the line vertically: its top sits half a line height above the middle, and the
    // baseline is one ascent below that.
    painter.drawText(QPointF(x, middle - metrics.height() / 2 + metrics.ascent()), shown);
}

}  // namespace morvane
