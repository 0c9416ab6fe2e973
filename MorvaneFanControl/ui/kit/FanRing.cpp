#include "MorvaneFanControl/ui/kit/FanRing.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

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
    const Drawn before = drawn(fan_);
    const Drawn after = drawn(fan);
    fan_ = fan;
    const QString help = kit::qs(tooltip(fan_));
    if (toolTip() != help) setToolTip(help);
    if (before.arc != after.arc) update(arcChange(before.arc, after.arc));
    if (before.speed != after.speed) {
        const Measures& texts = measures();
        update((speedRect(before.speed, texts) | speedRect(after.speed, texts)).toAlignedRect());
    }
}

QRectF FanRing::circle() const {
    const QPointF centre(width() / 2.0, height() / 2.0);
    return {centre.x() - size_ / 2, centre.y() - size_ / 2, size_, size_};
}

QRect FanRing::arcChange(int from, int to) const {
    // An arc that appears or goes changes its start too: the whole ring.
    if (from == 0 || to == 0) return rect();
    // The arc is drawn as one curve per quarter turn from the top: a new end
    // moves the last curve of each arc as a whole, from the quarter before it.
    const double before = std::abs(from) / 16.0;
    const double after = std::abs(to) / 16.0;
    const auto quarterBefore = [](double sweep) { return std::max(0.0, std::ceil(sweep / 90) * 90 - 90); };
    const double first = std::min(quarterBefore(before), quarterBefore(after));
    const double last = std::max(before, after);
    const QRectF ring = circle();
    const double radius = size_ / 2;
    const double reach = lineWidth / 2 + 2;
    const int steps = std::max(2, static_cast<int>(std::ceil((last - first) / 5)));
    QRectF bounds;
    for (int step = 0; step <= steps; ++step) {
        const double radians = (90 - (first + (last - first) * step / steps)) * std::numbers::pi / 180;
        const QPointF at(ring.center().x() + radius * std::cos(radians),
                         ring.center().y() - radius * std::sin(radians));
        bounds |= QRectF(at.x() - reach, at.y() - reach, 2 * reach, 2 * reach);
    }
    return bounds.toAlignedRect() & rect();
}

const FanRing::Measures& FanRing::measures() const {
    const Texts texts = this->texts();
    const QString unit = kit::qs(L10n::text("unit.rpm"));
    if (measures_ && measures_->value == texts.value && measures_->unit == texts.unit && measures_->unitText == unit)
        return *measures_;
    const QFontMetricsF valueMetrics(texts.value);
    const QFontMetricsF unitMetrics(texts.unit);
    double digit = 0;
    for (char16_t c = u'0'; c <= u'9'; ++c) digit = std::max(digit, valueMetrics.horizontalAdvance(QChar(c)));
    measures_ = Measures{texts.value,
                         texts.unit,
                         unit,
                         digit,
                         unitMetrics.horizontalAdvance(unit),
                         valueMetrics.height(),
                         unitMetrics.height(),
                         valueMetrics.ascent(),
                         unitMetrics.ascent()};
    return *measures_;
}

QRectF FanRing::speedRect(const std::string& speed, const Measures& texts) const {
    const QString value = kit::qs(speed);
    double figures = 0;
    if (std::all_of(speed.begin(), speed.end(), [](char c) { return c >= '0' && c <= '9'; }))
        figures = static_cast<double>(speed.size()) * texts.digit;
    else
        figures = kit::tabularWidth(texts.value, value);
    const double width = std::max(figures, texts.unitWidth);
    const double height = texts.valueHeight + texts.unitHeight;
    const QPointF centre(this->width() / 2.0, this->height() / 2.0);
    // Room for antialiased edges and glyphs reaching past their advance.
    return QRectF(centre.x() - width / 2, centre.y() - height / 2, width, height).adjusted(-3, -3, 3, 3);
}

FanRing::Texts FanRing::texts() const { return {kit::displayFont(0.24 * size_, QFont::DemiBold), kit::systemFont(10)}; }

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

void FanRing::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QRectF circle = this->circle();
    const QRect reached = event->region().boundingRect();
    const Drawn shown = drawn(fan_);
    // The square inside the ring's hole, clear of the track's antialiased edge.
    const double hole = (size_ / 2 - lineWidth / 2 - 1.5) * std::numbers::sqrt2;
    const QRectF inside(centre.x() - hole / 2, centre.y() - hole / 2, hole, hole);
    if (!inside.contains(reached)) paintRing(painter, circle, shown.arc);
    const Measures& texts = measures();
    if (reached.intersects(speedRect(shown.speed, texts).toAlignedRect())) paintSpeed(painter, shown.speed, texts);
}

void FanRing::paintRing(QPainter& painter, const QRectF& circle, int arc) const {
    // The track never moves: it is kept and put back while its colour and place hold.
    const QColor line = kit::color(Palette::Field::line, this);
    if (line != trackColor_ || circle != trackCircle_) {
        track_.invalidate();
        trackColor_ = line;
        trackCircle_ = circle;
    }
    track_.paint(painter, rect(), [&line, &circle](QPainter& track) {
        track.setRenderHint(QPainter::Antialiasing);
        track.setBrush(Qt::NoBrush);
        track.setPen(QPen(line, lineWidth));
        track.drawEllipse(circle);
    });

    if (arc != 0) {
        painter.setBrush(Qt::NoBrush);
        // The leading-to-trailing gradient turns with the ring by a quarter
        // turn back: accent at the bottom, accent2 at the top.
        QLinearGradient gradient(circle.center().x(), circle.bottom(), circle.center().x(), circle.top());
        gradient.setColorAt(0, kit::color(Palette::Field::accent, this));
        gradient.setColorAt(1, kit::color(Palette::Field::accent2, this));
        painter.setPen(QPen(QBrush(gradient), lineWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(circle, 90 * 16, arc);
    }
}

void FanRing::paintSpeed(QPainter& painter, const std::string& shown, const Measures& texts) const {
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QString speed = kit::qs(shown);
    const double top = centre.y() - (texts.valueHeight + texts.unitHeight) / 2;

    painter.setFont(texts.value);
    painter.setPen(kit::color(Palette::Field::text, this));
    kit::drawTabular(painter, QPointF(centre.x() - kit::tabularWidth(texts.value, speed) / 2, top + texts.valueAscent),
                     speed);
    painter.setFont(texts.unit);
    painter.setPen(kit::color(Palette::Field::muted, this));
    painter.drawText(QPointF(centre.x() - texts.unitWidth / 2, top + texts.valueHeight + texts.unitAscent),
                     texts.unitText);
}

}  // namespace morvane
