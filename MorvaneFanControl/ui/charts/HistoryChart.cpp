/*
 * Draws a temperature plot above an rpm plot, both full width over one time domain, with a legend
 * row beneath. The grid, labels, series and legend dots go into a layer drawn again only when the
 * LayerKey built each paint differs, or when setPoints drops it; the hover line in both plots and
 * the value text in the legend row are painted on top every time. A pointer move over either plot
 * picks a point through nearest and stores its index in hovered_, which hoveredPoint checks
 * against the current points. The accessible description is rebuilt whenever the points or the
 * system time zone change.
 */
#include "MorvaneFanControl/ui/charts/HistoryChart.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "MorvaneFanControl/ui/charts/SeriesRaster.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/Text.h"
#include "Quellis/l10n/L10n.h"
#include "Quellis/support/CFormat.h"

namespace morvane {

namespace {

// Legend geometry: the dot's diameter, the gap between a dot and its text, and the gap after each
// entry.
constexpr double legendDot = 7;
constexpr double legendSpacing = 14;
constexpr double legendInner = 5;

QFont labelFont() { return kit::systemFont(10); }
QFont legendFont() { return kit::systemFont(11); }

}  // namespace

using namespace history;

HistoryChart::HistoryChart(std::vector<HistoryPoint> points, const Clock& clock, QWidget* parent)
    : QWidget(parent), points_(std::move(points)), clock_(clock), zone_(QTimeZone::systemTimeZone()) {
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(kit::qs(L10n::text("chart.temperature") + ", " + L10n::text("chart.rpm")));
    describe();
}

void HistoryChart::setPoints(std::vector<HistoryPoint> points) {
    // An equal list changes nothing. Otherwise the layer is dropped explicitly, because the points
    // themselves are not part of LayerKey, and the description is rebuilt.
    if (same(points, points_)) return;
    points_ = std::move(points);
    layer_.invalidate();
    describe();
    update();
}

void HistoryChart::describe() { setAccessibleDescription(kit::qs(accessibilityValue(points_, zone_))); }

std::optional<HistoryPoint> HistoryChart::hoveredPoint() const {
    // hovered_ is an index taken at the last move, and setPoints does not clear it, so it is
    // checked against the list as it is now.
    if (!hovered_ || *hovered_ < 0 || *hovered_ >= static_cast<int>(points_.size())) return std::nullopt;
    return points_[static_cast<std::size_t>(*hovered_)];
}

QRectF HistoryChart::plotFrame(Kind kind) const {
    // The temperature plot starts at the top; the rpm plot follows after one spacing, and the
    // legend row takes what lies below both.
    const double top = kind == Kind::temperature ? 0 : temperatureHeight + spacing;
    return QRectF(0, top, width(), kind == Kind::temperature ? temperatureHeight : rpmHeight);
}

QSize HistoryChart::sizeHint() const {
    const double legend = QFontMetricsF(legendFont()).height();
    // Height is both plots, the two spacings and one legend line, rounded up.
    return {600, static_cast<int>(std::ceil(temperatureHeight + spacing + rpmHeight + spacing + legend))};
}

// Only the width can shrink: the minimum keeps the full height the fixed vertical policy asks for.
QSize HistoryChart::minimumSizeHint() const { return {200, sizeHint().height()}; }

QRectF HistoryChart::legendRow() const {
    const double top = temperatureHeight + spacing + rpmHeight + spacing;
    return QRectF(0, top, width(), height() - top);
}

// The time domain is part of the key, so the layer is drawn again whenever the domain computed at
// a paint differs from the last one.
HistoryChart::LayerKey HistoryChart::layerKey(TimeDomain time, const QTimeZone& zone) const {
    LayerKey key;
    key.size = size();
    key.time = time;
    key.line = kit::color(Palette::Field::line, this);
    key.muted = kit::color(Palette::Field::muted, this);
    key.accent = kit::color(Palette::Field::accent, this);
    key.heatHot = kit::color(Palette::Field::heatHot, this);
    key.heatCool = kit::color(Palette::Field::heatCool, this);
    key.label = labelFont();
    key.legend = legendFont();
    // The time labels: the language's time format, in the system's zone.
    key.locale = L10n::locale();
    // The zone is compared by its id.
    key.zone = zone.id();
    return key;
}

void HistoryChart::drawLayer(QPainter& painter, const LayerKey& key, const QTimeZone& zone) const {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Each plot gets the domain of its own series; both share the key's time domain.
    paintPlot(painter, plotFrame(Kind::temperature), Kind::temperature, temperatureDomain(points_), key, zone);
    paintPlot(painter, plotFrame(Kind::rpm), Kind::rpm, rpmDomain(points_), key, zone);
    paintLegend(painter, legendRow(), key);
}

void HistoryChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The time domain is worked out from the clock at each paint.
    const TimeDomain time = timeDomain(points_, clock_.now());
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // The description depends on the zone, so a change of the system's zone rebuilds it as well as
    // changing the key.
    if (zone != zone_) {
        zone_ = zone;
        describe();
    }
    const LayerKey key = layerKey(time, zone);
    if (!layerKey_ || !(*layerKey_ == key)) {
        layer_.invalidate();
        layerKey_ = key;
    }
    layer_.paint(painter, rect(), [this, &key, &zone](QPainter& layer) { drawLayer(layer, key, zone); });
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Hover and legend value are outside the layer, so moving the pointer never redraws the layer.
    paintHover(painter, plotFrame(Kind::temperature), time, key.muted);
    paintHover(painter, plotFrame(Kind::rpm), time, key.muted);
    paintLegendValue(painter, legendRow(), key, zone);
}

void HistoryChart::paintPlot(QPainter& painter, const QRectF& canvas, Kind kind, ClosedRange domain,
                             const LayerKey& key, const QTimeZone& zone) const {
    // The painter is moved to the canvas so plot() can work in the canvas's own coordinates;
    // restore undoes this at the end.
    painter.save();
    painter.translate(canvas.topLeft());
    const Plot p = plot(canvas.size(), domain, key.time);
    const QRectF& r = p.rect;
    const QColor& line = key.line;
    const QColor& muted = key.muted;
    const QFont& font = key.label;
    const QFontMetricsF metrics(font);

    // One grid line per value mark, with its label right-aligned 6 to the left of the plot area;
    // the cast truncates the value to a whole number.
    for (const double v : ticks(domain)) {
        const double y = p.y(v);
        painter.setPen(QPen(line, 1));
        painter.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
        const QString label = QString::number(static_cast<long long>(v));
        painter.setPen(muted);
        texts_.draw(painter, font,
                    QPointF(r.left() - 6 - texts_.width(font, label), y - metrics.height() / 2 + metrics.ascent()),
                    label);
    }

    const QLocale here = chartLocale();
    const QString format = timeFormat();
    // Time lines fall at the minute marks of the time domain in the zone, labelled in the chart's
    // locale and time format.
    for (const Date t : minuteTicks(key.time, zone)) {
        const double x = p.x(t);
        painter.setPen(QPen(line, 1));
        painter.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
        const QString label = here.toString(timeOfDay(t, zone), format);
        painter.setPen(muted);
        texts_.draw(painter, font,
                    QPointF(timeLabelLeft(x, texts_.width(font, label), r), r.bottom() + 3 + metrics.ascent()), label);
    }

    const auto x = [&p](Date date) { return p.x(date); };
    const auto y = [&p](double value) { return p.y(value); };
    constexpr double stroke = 2;
    if (kind == Kind::rpm) {
        const QPainterPath series =
            curve(points_, x, y, [](const HistoryPoint& point) { return std::optional(point.rpm); });
        const QColor& accent = key.accent;
        // The fill needs the first and last points for its horizontal extent, so it is skipped
        // without points.
        if (!points_.empty()) {
            QLinearGradient fill(0, r.top(), 0, r.bottom());
            QColor top = accent, bottom = accent;
            // The alphas replace the accent's own, fading from 0.35 at the plot's top to 0.02 at
            // its bottom.
            top.setAlphaF(0.35f);
            bottom.setAlphaF(0.02f);
            fill.setColorAt(0, top);
            fill.setColorAt(1, bottom);
            raster::fillUnder(painter, series, r.bottom(), p.x(points_.front().date), p.x(points_.back().date), fill);
        }
        raster::stroke(painter, series, stroke, accent);
    } else {
        // The temperature plot draws CPU in the hot colour and GPU in the cool one, the same
        // colours the legend dots use.
        raster::stroke(painter, curve(points_, x, y, [](const HistoryPoint& point) { return point.cpu; }), stroke,
                       key.heatHot);
        raster::stroke(painter, curve(points_, x, y, [](const HistoryPoint& point) { return point.gpu; }), stroke,
                       key.heatCool);
    }

    painter.restore();
}

void HistoryChart::paintHover(QPainter& painter, const QRectF& canvas, TimeDomain time, const QColor& muted) const {
    const auto point = hoveredPoint();
    if (!point) return;
    // The domain does not move the line: only its height and time matter.
    const Plot p = plot(canvas.size(), {0, 1}, time);
    // The hover line uses half the muted colour's alpha.
    QColor hover = muted;
    hover.setAlphaF(hover.alphaF() * 0.5f);
    painter.setPen(QPen(hover, 1));
    // There is no translation here, so the canvas's origin is added to the plot's coordinates by
    // hand.
    const double at = canvas.left() + p.x(point->date);
    painter.drawLine(QPointF(at, canvas.top() + p.rect.top()), QPointF(at, canvas.top() + p.rect.bottom()));
}

void HistoryChart::paintLegend(QPainter& painter, const QRectF& row, const LayerKey& key) const {
    const QFont& font = key.legend;
    const QFontMetricsF metrics(font);
    const double middle = row.center().y();
    const double baseline = middle - metrics.height() / 2 + metrics.ascent();
    double x = row.left();
    const QColor& muted = key.muted;
    // Each entry draws its dot centred on the row's middle, then its text, and moves x past both
    // for the next entry.
    const auto entry = [&](const QColor& dot, const QString& text) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(dot);
        painter.drawEllipse(QRectF(x, middle - legendDot / 2, legendDot, legendDot));
        x += legendDot + legendInner;
        painter.setPen(muted);
        texts_.draw(painter, font, QPointF(x, baseline), text);
        x += texts_.width(font, text) + legendSpacing;
    };
    entry(key.heatHot, QStringLiteral("CPU"));
    entry(key.heatCool, QStringLiteral("GPU"));
}

void HistoryChart::paintLegendValue(QPainter& painter, const QRectF& row, const LayerKey& key,
                                    const QTimeZone& zone) const {
    const QFont& font = key.legend;
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    const double baseline = row.center().y() - metrics.height() / 2 + metrics.ascent();
    const QColor& muted = key.muted;
    if (const auto point = hoveredPoint()) {
        const QString text = kit::qs(tooltip(*point, zone));
        painter.setPen(kit::color(Palette::Field::text, this));
        // The hovered values are right-aligned, measured with the tabular width they are drawn in.
        kit::drawTabular(painter, QPointF(row.right() - kit::tabularWidth(font, text), baseline), text);
    } else {
        const QString hint = kit::qs(L10n::text("chart.hoverHint"));
        painter.setPen(muted);
        // Without a hover, the hint is right-aligned in the muted colour.
        texts_.draw(painter, font, QPointF(row.right() - texts_.width(font, hint), baseline), hint);
    }
}

void HistoryChart::setHovered(std::optional<int> index) {
    if (index == hovered_) return;
    hovered_ = index;
    update();
}

void HistoryChart::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    // The temperature plot is tested first; over the spacing between the plots or over the legend,
    // the hover clears.
    for (const Kind kind : {Kind::temperature, Kind::rpm}) {
        const QRectF frame = plotFrame(kind);
        if (frame.contains(at)) {
            const auto time = timeDomain(points_, clock_.now());
            // Both plots span the full width from x 0, so the position relative to either frame
            // picks among points the same way.
            setHovered(nearest(points_, time, at.x() - frame.left(), frame.width()));
            return;
        }
    }
    setHovered(std::nullopt);
}

// Leaving the widget clears the hover.
void HistoryChart::leaveEvent(QEvent*) { setHovered(std::nullopt); }

}  // namespace morvane
