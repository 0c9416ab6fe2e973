/*
 * Proxies Fusion and replaces only scroll bars. pixelMetric sets the bar's thickness and the
 * knob's minimum length. subControlRect and drawComplexControl both get the knob from knobRect, so
 * where the knob is drawn is where it responds. Pages take the track on either side of the knob,
 * and all other scroll bar parts, such as the step arrows, get an empty rect.
 */
#include "MorvaneFanControl/ui/kit/ThemedStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <algorithm>

namespace morvane::kit {
namespace {

// Bar thickness and shortest knob length, in pixels.
constexpr int extent = 12;
constexpr int knobMinimum = 28;
// Clear space between the knob and the track's edges, across and along.
constexpr int inset = 3;
// How much of the muted text colour the knob shows over the track, at rest
// and while it is pressed or under the pointer.
constexpr float restingShare = 0.4F;
constexpr float activeShare = 0.7F;

bool horizontal(const QStyleOptionComplex* option) {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    return bar && bar->orientation == Qt::Horizontal;
}

// The knob's place along the track: its length in proportion to the page
// shown, its start in proportion to the value.
QRect knobRect(const QStyleOptionSlider& bar) {
    const QRect track = bar.rect;
    const bool across = bar.orientation == Qt::Horizontal;
    const int length = across ? track.width() : track.height();
    // A reversed or empty range counts as zero, and then the knob fills the whole track.
    const int range = std::max(0, bar.maximum - bar.minimum);
    int knob = length;
    if (range > 0) {
        // Example: a 200-pixel track, range 900 and page 100 give a share of 0.1, so 20 pixels,
        // raised to 28.
        const double share = static_cast<double>(bar.pageStep) / (range + bar.pageStep);
        // The lower bound is capped at length, so on a track shorter than 28 it cannot exceed the
        // upper one, which std::clamp requires.
        knob = std::clamp(static_cast<int>(length * share), std::min(knobMinimum, length), length);
    }
    // Maps the position onto the free travel from 0 to length minus knob, reversed when
    // upsideDown.
    const int start =
        QStyle::sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition, length - knob, bar.upsideDown);
    return across ? QRect(track.left() + start, track.top(), knob, track.height())
                  : QRect(track.left(), track.top() + start, track.width(), knob);
}

}  // namespace

// Fusion draws everything these overrides pass on.
ThemedStyle::ThemedStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void ThemedStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                     const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    // Other controls, and options that are not slider options, go to the base style unchanged.
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // The track is left clear: what lies behind it (the page, a sheet's card) shows.
    painter->save();
    // With no range there is nothing to scroll, so only the clear track remains.
    if (bar->maximum > bar->minimum) {
        // Strong ink only while the knob itself is the active part and is pressed or hovered.
        const bool active =
            (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & (State_Sunken | State_MouseOver));
        QColor ink = bar->palette.color(QPalette::PlaceholderText);
        ink.setAlphaF(active ? activeShare : restingShare);
        // Inset 3 on every side: a 12-wide bar gives a 6-wide knob with radius 3, a capsule.
        const QRectF knob = QRectF(knobRect(*bar)).adjusted(inset, inset, -inset, -inset);
        const double radius = std::min(knob.width(), knob.height()) / 2;
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(ink);
        painter->drawRoundedRect(knob, radius, radius);
    }
    // Restoring keeps the render hint, pen and brush from reaching later drawing.
    painter->restore();
}

QRect ThemedStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                  const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect track = bar->rect;
    const QRect knob = knobRect(*bar);
    const bool across = horizontal(option);
    switch (sub) {
        case SC_ScrollBarGroove: return track;
        case SC_ScrollBarSlider: return knob;
        case SC_ScrollBarSubPage:
            return across ? QRect(track.left(), track.top(), knob.left() - track.left(), track.height())
                          : QRect(track.left(), track.top(), track.width(), knob.top() - track.top());
        case SC_ScrollBarAddPage:
            // QRect::right() is left + width - 1, hence the +1 to start just past the knob.
            return across ? QRect(knob.right() + 1, track.top(), track.right() - knob.right(), track.height())
                          : QRect(track.left(), knob.bottom() + 1, track.width(), track.bottom() - knob.bottom());
        default: return {};
    }
}

int ThemedStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    if (metric == PM_ScrollBarExtent) return extent;
    if (metric == PM_ScrollBarSliderMin) return knobMinimum;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void useThemedStyle() {
    // The check keeps repeated calls from replacing the style. QApplication takes ownership of the
    // new one.
    if (!dynamic_cast<ThemedStyle*>(QApplication::style())) QApplication::setStyle(new ThemedStyle);
}

}  // namespace morvane::kit
