#include "MorvaneFanControl/ui/kit/FanRing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "MorvaneFanControl/core/theme/Format.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/Text.h"
#include "Quellis/l10n/L10n.h"

namespace morvane {

namespace {

// The smallest arc a turning fan shows.
constexpr double least = 0.03;

// A limit as a whole number with the fraction dropped; "-" when it is not a
// number a whole number can hold.
L10n::Value whole(double value) {
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) return std::string("-");
    return static_cast<std::int64_t>(value);
}

}  // namespace

FanRing::FanRing(FanState fan, double size, QWidget* parent) : QWidget(parent), fan_(fan), size_(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(kit::qs(tooltip(fan_)));
}

void FanRing::setFan(const FanState& fan) {
    if (fan == fan_) return;
    const bool redraw = !(drawn(fan) == drawn(fan_));
    fan_ = fan;
    const QString help = kit::qs(tooltip(fan_));
    if (toolTip() != help) setToolTip(help);
    if (redraw) update();
}

FanRing::Drawn FanRing::drawn(const FanState& fan) {
    const double f = fraction(fan);
    // From the top, clockwise (Qt counts angles anticlockwise from three o'clock).
    return {f > 0 ? -static_cast<int>(std::lround(f * 360 * 16)) : 0, Format::rpmShort(fan.rpm)};
}

double FanRing::fraction(const FanState& fan) {
    if (!(fan.rpm > 0)) return 0;
    if (!(fan.minimum < fan.maximum)) return least;
    const double p = (fan.rpm - fan.minimum) / (fan.maximum - fan.minimum) * 100;
    if (p >= 100) return 1;
    if (!(p >= 0)) return least;
    return std::max(least, p / 100);
}

std::string FanRing::tooltip(const FanState& fan) {
    return L10n::text("fan.help", {{"rpm", Format::rpm(fan.rpm)},
                                   {"percent", Format::percent(fan.percent())},
                                   {"min", whole(fan.minimum)},
                                   {"max", whole(fan.maximum)}});
}

// The stroke is centred on the circle of diameter size, as wide as the line;
// the widget leaves room for its outer half.
QSize FanRing::sizeHint() const {
    const int side = static_cast<int>(std::ceil(size_ + lineWidth));
    return {side, side};
}

void FanRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QRectF circle(centre.x() - size_ / 2, centre.y() - size_ / 2, size_, size_);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kit::color(Palette::Field::line, this), lineWidth));
    painter.drawEllipse(circle);

    const Drawn shown = drawn(fan_);
    if (shown.arc != 0) {
        // The leading-to-trailing gradient turns with the ring by a quarter
        // turn back: accent at the bottom, accent2 at the top.
        QLinearGradient gradient(circle.center().x(), circle.bottom(), circle.center().x(), circle.top());
        gradient.setColorAt(0, kit::color(Palette::Field::accent, this));
        gradient.setColorAt(1, kit::color(Palette::Field::accent2, this));
        painter.setPen(QPen(QBrush(gradient), lineWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(circle, 90 * 16, shown.arc);
    }

    const QFont value = kit::displayFont(0.24 * size_, QFont::DemiBold);
    const QFont unit = kit::systemFont(10);
    const QFontMetricsF valueMetrics(value);
    const QFontMetricsF unitMetrics(unit);
    const QString speed = kit::qs(shown.speed);
    const QString unitText = kit::qs(L10n::text("unit.rpm"));
    const double top = centre.y() - (valueMetrics.height() + unitMetrics.height()) / 2;

    painter.setFont(value);
    painter.setPen(kit::color(Palette::Field::text, this));
    kit::drawTabular(painter, QPointF(centre.x() - kit::tabularWidth(value, speed) / 2, top + valueMetrics.ascent()),
                     speed);
    painter.setFont(unit);
    painter.setPen(kit::color(Palette::Field::muted, this));
    painter.drawText(QPointF(centre.x() - unitMetrics.horizontalAdvance(unitText) / 2,
                             top + valueMetrics.height() + unitMetrics.ascent()),
                     unitText);
}

}  // namespace morvane
