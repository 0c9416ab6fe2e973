/*
 * Draws a temperature reading as a capsule track with an accent fill whose width comes from
 * widthFactor. The widget keeps an optional reading and refreshes its tooltip from it on
 * construction and on each change. paintEvent passes a centred strip to the static paint, which
 * other code can also call with its own rect.
 */
#include "MorvaneFanControl/ui/kit/HeatBar.h"

#include <QPainter>
#include <cmath>

#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/Shapes.h"
#include "MorvaneFanControl/ui/kit/Text.h"
#include "Quellis/l10n/L10n.h"
#include "Quellis/support/CFormat.h"

namespace morvane {

namespace {

// The stub shown when the bar would be nearly or entirely empty.
constexpr double stub = 0.02;

}  // namespace

HeatBar::HeatBar(std::optional<double> value, QWidget* parent) : QWidget(parent), value_(value) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(barHeight));
    setToolTip(kit::qs(tooltip(value_)));
}

void HeatBar::setValue(std::optional<double> value) {
    // An equal reading, including no reading twice, causes neither a tooltip change nor a repaint.
    if (value == value_) return;
    value_ = value;
    setToolTip(kit::qs(tooltip(value_)));
    update();
}

double HeatBar::widthFactor(std::optional<double> value) {
    // Maps 20 °C to 0 and 110 °C to 1 linearly, so 65 °C gives (65 - 20) / 90 = 0.5; no reading
    // gives 0.
    const double f = value ? (*value - 20) / 90 : 0;
    if (f >= 1) return 1;
    // NaN, negative and tiny shares all become the 0.02 stub, so a track is never drawn empty; 10
    // °C gives -0.11 and so 0.02.
    return std::isnan(f) || f < stub ? stub : f;
}

std::string HeatBar::tooltip(std::optional<double> value) {
    if (!value) return L10n::text("common.noReading");
    return CFormat::text("%.1f °C", *value);
}

QSize HeatBar::sizeHint() const { return {100, static_cast<int>(barHeight)}; }

void HeatBar::paint(QPainter& painter, const QRectF& rect, std::optional<double> value, const QWidget* widget) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(kit::capsule(rect), kit::color(Palette::Field::line, widget));
    const QRectF filled(rect.left(), rect.top(), rect.width() * widthFactor(value), rect.height());
    painter.fillPath(kit::capsule(filled), kit::accentGradient(filled, widget));
    painter.restore();
}

void HeatBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The bar keeps barHeight and is centred vertically in whatever height the layout gave the
    // widget.
    paint(painter, QRectF(0, (height() - barHeight) / 2, width(), barHeight), value_, this);
}

}  // namespace morvane
