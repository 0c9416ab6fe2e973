/*
 * Draws a sensor group's tile with three parts: a header with a symbol and a title that may wrap
 * to two lines, the temperature in its heat colour, and a HeatBar, all inside a rounded tile. The
 * value and bar are laid out upward from the bottom edge, and the header downward from the top, so
 * the height depends on the width through the title's wrapping. heightForWidth, valueFace and
 * titleLayout cache their results, which paint and setValue reuse. setValue repaints only the band
 * whose figure or bar changed, and paintEvent draws only the bands that the repainted region
 * reaches.
 */
#include "MorvaneFanControl/ui/kit/TemperatureTile.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "MorvaneFanControl/core/theme/Format.h"
#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/HeatBar.h"
#include "MorvaneFanControl/ui/kit/Shapes.h"
#include "MorvaneFanControl/ui/kit/Symbols.h"
#include "MorvaneFanControl/ui/kit/Text.h"
#include "Quellis/l10n/L10n.h"
#include "Quellis/support/CFormat.h"

namespace morvane {

namespace {

constexpr double headerSpacing = 6;
constexpr double tileSymbolSize = 11;

QFont tileTitleFont() { return kit::systemFont(12, QFont::Medium); }
QFont valueFont() { return kit::displayFont(24, QFont::DemiBold); }

// The room beside the symbol for the title in a tile width wide.
double titleWidth(double width) {
    // Symbols::side(11) is 13, so the room is the width minus 2·padding minus 19.
    return std::max(0.0, width - 2 * TemperatureTile::padding - kit::Symbols::side(tileSymbolSize) - headerSpacing);
}

// Whether the title takes two lines at that room: a title too long for one
// line wraps once; one too long for two stays on one line and ends with "…".
bool wraps(const QString& title, double room) {
    const QFontMetricsF metrics(tileTitleFont());
    // A title that fits the room stays on one line.
    if (metrics.horizontalAdvance(title) <= room) return false;
    // The very tall box lets word wrap measure as many lines as the title needs.
    const QRectF two = metrics.boundingRect(QRectF(0, 0, room, 1e6), Qt::TextWordWrap, title);
    // Wraps only if the wrapped text needs at most two lines and no word is wider than the room;
    // the 0.5 allows for rounding.
    return two.height() <= 2 * metrics.lineSpacing() + 0.5 && two.width() <= room + 0.5;
}

double headerHeight(const QString& title, double width) {
    const QFontMetricsF metrics(tileTitleFont());
    // Two lines take one line spacing plus one line height.
    const double text = wraps(title, titleWidth(width)) ? metrics.lineSpacing() + metrics.height() : metrics.height();
    // Never shorter than the symbol beside the title.
    return std::max(text, kit::Symbols::side(tileSymbolSize));
}

}  // namespace

TemperatureTile::TemperatureTile(SensorGroup group, std::optional<double> value, QWidget* parent)
    : QWidget(parent), group_(group), value_(value) {
    // As high as the row it stands in, so that tiles of one row match.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The layout must ask heightForWidth, because a narrower tile may wrap its title.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setToolTip(kit::qs(tooltip(group_, value_)));
}

void TemperatureTile::setValue(std::optional<double> value) {
    if (value == value_) return;
    // Compares the formatted text and the colour rather than the raw value, so a change that does
    // not show on screen skips the repaint.
    const bool figure = Format::celsius(value) != Format::celsius(value_) || valueColor(value) != valueColor(value_);
    const bool bar = HeatBar::widthFactor(value) != HeatBar::widthFactor(value_);
    value_ = value;
    setToolTip(kit::qs(tooltip(group_, value_)));
    // Uses the current height, which is also what paintEvent splits on.
    const Bands at = bands(valueFace());
    // The value band runs from its top down to the bar's band.
    if (figure) update(0, at.valueTop, width(), at.barTop - at.valueTop);
    // The bar band runs to the bottom edge.
    if (bar) update(0, at.barTop, width(), height() - at.barTop);
}

TemperatureTile::Bands TemperatureTile::bands(const ValueFace& face) const {
    // Halfway through the spacing between the parts, so that antialiased
    // edges stay inside their own band.
    const double barTop = height() - padding - HeatBar::barHeight;
    const double valueTop = barTop - spacing - face.height;
    // Floored to whole pixels, so the update rectangles cover the antialiased edges.
    return {static_cast<int>(std::floor(valueTop - spacing / 2)), static_cast<int>(std::floor(barTop - spacing / 2))};
}

std::string TemperatureTile::tooltip(SensorGroup group, std::optional<double> value) {
    if (!value) return L10n::text("sensor.noReading", {{"group", group.title()}});
    // One decimal, for example 45.27 reads as "45.3 °C" after the group title.
    return group.title() + ": " + CFormat::text("%.1f", *value) + " °C";
}

Color TemperatureTile::valueColor(std::optional<double> value) { return Theme::heat(value); }

QSize TemperatureTile::sizeHint() const {
    const QString title = kit::qs(group_.title());
    const double header =
        kit::Symbols::side(tileSymbolSize) + headerSpacing + QFontMetricsF(tileTitleFont()).horizontalAdvance(title);
    // Measured with tabular digits, as the value is drawn.
    const double value = kit::tabularWidth(valueFace().font, kit::qs(Format::celsius(value_)));
    const double width = 2 * padding + std::max(header, value);
    // At this width the room equals the title's advance, so the title stays on one line.
    return {static_cast<int>(std::ceil(width)), heightForWidth(static_cast<int>(std::ceil(width)))};
}

bool TemperatureTile::hasHeightForWidth() const { return true; }

int TemperatureTile::heightForWidth(int width) const {
    const QString title = kit::qs(group_.title());
    const QFont font = tileTitleFont();
    // Reuses the last height while the width, title and font are unchanged.
    if (heightAt_.width == width && heightAt_.title == title && heightAt_.font == font) return heightAt_.height;
    const double height =
        2 * padding + headerHeight(title, width) + spacing + valueFace().height + spacing + HeatBar::barHeight;
    heightAt_ = {title, font, width, static_cast<int>(std::ceil(height))};
    return heightAt_.height;
}

QSize TemperatureTile::minimumSizeHint() const {
    // Room for the padding, the symbol and 40 points, at the height of the natural width.
    return {static_cast<int>(2 * padding + kit::Symbols::side(tileSymbolSize) + 40), sizeHint().height()};
}

const TemperatureTile::ValueFace& TemperatureTile::valueFace() const {
    const QFont font = valueFont();
    // Measures again only when the value font has changed.
    if (!valueFace_ || !(valueFace_->font == font)) {
        const QFontMetricsF metrics(font);
        valueFace_ = ValueFace{font, metrics.height(), metrics.ascent()};
    }
    return *valueFace_;
}

const TemperatureTile::TitleLayout& TemperatureTile::titleLayout(const QString& title) const {
    // Cached per width and title, since paintHeader asks on every header repaint.
    if (titleLayout_.width == width() && titleLayout_.title == title) return titleLayout_;
    const double room = titleWidth(width());
    titleLayout_.title = title;
    titleLayout_.width = width();
    titleLayout_.wraps = wraps(title, room);
    // A title that does not wrap is elided with "…" to fit the room.
    titleLayout_.line =
        titleLayout_.wraps ? QString() : QFontMetricsF(tileTitleFont()).elidedText(title, Qt::ElideRight, room);
    return titleLayout_;
}

void TemperatureTile::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds = rect();
    painter.fillPath(kit::roundedRect(bounds, radius), kit::color(Palette::Field::tile, this));

    // Only the bands the redraw reaches are drawn: the rest lies outside its clip.
    const ValueFace& face = valueFace();
    const Bands at = bands(face);
    // Only the bounding box of the repainted region matters, so a region reaching two bands draws
    // both.
    const QRect reached = event->region().boundingRect();
    const double inner = width() - 2 * padding;
    if (reached.top() < at.valueTop) paintHeader(painter);
    if (reached.bottom() >= at.valueTop && reached.top() < at.barTop) paintValue(painter, face);
    if (reached.bottom() >= at.barTop) {
        const double barTop = height() - padding - HeatBar::barHeight;
        HeatBar::paint(painter, QRectF(padding, barTop, inner, HeatBar::barHeight), value_, this);
    }
}

void TemperatureTile::paintHeader(QPainter& painter) const {
    const double y = padding;

    // Symbol and title: the symbol centred on the title's first line.
    const QString text = kit::qs(group_.title());
    const double side = kit::Symbols::side(tileSymbolSize);
    const QColor muted = kit::color(Palette::Field::muted, this);
    const QFont title = tileTitleFont();
    const QFontMetricsF titleMetrics(title);
    // The first line is as tall as the taller of text and symbol, and both are centred in it.
    const double line = std::max(titleMetrics.height(), side);
    kit::Symbols::paint(painter, QRectF(padding, y + (line - side) / 2, side, side), std::string(group_.symbol()),
                        muted);
    painter.setFont(title);
    painter.setPen(muted);
    const double titleX = padding + side + headerSpacing;
    const double room = titleWidth(width());
    const double top = y + (line - titleMetrics.height()) / 2;
    const TitleLayout& laidOut = titleLayout(text);
    if (laidOut.wraps) {
        // The rectangle is two lines tall, matching what wraps measured.
        painter.drawText(QRectF(titleX, top, room, 2 * titleMetrics.lineSpacing()), Qt::AlignLeft | Qt::TextWordWrap,
                         text);
    } else {
        // Drawn at the baseline of the single, possibly elided, line.
        painter.drawText(QPointF(titleX, top + titleMetrics.ascent()), laidOut.line);
    }
}

// The temperature at the foot of the tile above the bar, level with the tiles
// beside it whatever the lines of their titles.
void TemperatureTile::paintValue(QPainter& painter, const ValueFace& face) const {
    const double barTop = height() - padding - HeatBar::barHeight;
    // Placed from the bottom, as bands does, so tiles of one row line up their values whatever
    // their headers.
    const double valueTop = barTop - spacing - face.height;
    painter.setFont(face.font);
    painter.setPen(kit::resolve(valueColor(value_), this));
    kit::drawTabular(painter, QPointF(padding, valueTop + face.ascent), kit::qs(Format::celsius(value_)));
}

}  // namespace morvane
