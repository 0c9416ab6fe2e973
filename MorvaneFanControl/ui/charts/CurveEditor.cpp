/*
 * Draws one fan curve over a temperature domain and lets the pointer move its points. Each paint
 * builds a LayerKey of everything the grid, zone, line and marks depend on; only when it differs
 * from the last one is the layer dropped and drawn again through drawLayer, while the rule at the
 * current temperature and the readout row are painted over it every time. A left press marks
 * pressed_ and runs one drag step. dragMoved picks the nearest point on the first step and keeps
 * it in dragging_, bounds it with limits and dragged, and writes it back through the binding.
 * Release or switching editing off clears both.
 */
#include "MorvaneFanControl/ui/charts/CurveEditor.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>

#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/Shapes.h"
#include "MorvaneFanControl/ui/kit/Text.h"
#include "Quellis/l10n/L10n.h"
#include "Quellis/support/CFormat.h"

namespace morvane {

namespace {

// The vertical domain in percent; dragged() clamps shares to the same 0...100 with its own
// literals.
constexpr ClosedRange shares{0, 100};
constexpr double yTicks[] = {0, 25, 50, 75, 100};
// Point marks: areas in square points.
constexpr double pointArea = 130;
constexpr double draggedArea = 220;
// Space between the plot's edges and the axis labels; proxy() also counts it into the margins it
// leaves.
constexpr double labelGap = 4;

QFont axisFont() { return kit::systemFont(10); }
QFont readoutFont() { return kit::systemFont(11); }
QFont annotationFont() { return kit::systemFont(10, QFont::Medium); }

// Diameter of a circle of the given area: pointArea 130 gives about 12.9 and draggedArea 220 about
// 16.7.
double diameter(double area) { return 2 * std::sqrt(area / M_PI); }

// Scales the colour's own alpha rather than replacing it, so a colour that is already translucent
// ends up fainter still.
QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

// A dashed pen; Qt counts dash lengths in line widths.
QPen dashed(const QColor& color, double width, double on, double off) {
    QPen pen(color, width, Qt::CustomDashLine, Qt::FlatCap);
    // Example: width 2 with 4 on and 4 off becomes the pattern {2, 2}.
    pen.setDashPattern({on / width, off / width});
    return pen;
}

std::string wholeDegrees(double celsius) {
    const double whole = std::round(celsius);
    // Values that are infinite, NaN or beyond what a long long holds (about 9.2e18) read "-"
    // instead of reaching the cast; 41.6 reads "42".
    if (!std::isfinite(whole) || std::fabs(whole) >= 9.2e18) return "-";
    return std::to_string(static_cast<long long>(whole));
}

}  // namespace

CurveEditor::CurveEditor(Binding<FanCurve> curve, std::optional<double> current, bool editable, ClosedRange xDomain,
                         QWidget* parent)
    : QWidget(parent), curve_(std::move(curve)), current_(current), editable_(editable), xDomain_(xDomain) {
    // Moves arrive without a button held too, which the hover readout needs.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void CurveEditor::setCurrent(std::optional<double> current) {
    if (current == current_) return;
    current_ = current;
    update();
}

void CurveEditor::setEditable(bool editable) {
    if (editable == editable_) return;
    editable_ = editable;
    // Ending the drag also clears pressed_, so a move after editing was switched off cannot take
    // up the drag again.
    if (!editable_) dragEnded();
    update();
}

void CurveEditor::refresh() { update(); }

bool CurveEditor::operator==(const CurveEditor& other) const {
    // Compares the curves the bindings hold, not the bindings themselves.
    return curve_.get() == other.curve_.get() && current_ == other.current_ && editable_ == other.editable_;
}

std::optional<int> CurveEditor::pick(const std::vector<CurvePoint>& points, const ChartProxy& proxy, QPointF location) {
    if (points.empty()) return std::nullopt;
    // A single point is picked wherever the pointer is, without measuring.
    if (points.size() == 1) return 0;
    const auto frame = proxy.plotFrame();
    // Distance in widget coordinates: the proxy's positions are relative to the frame, so the
    // frame's top left is added back. A point that cannot be placed, or a NaN distance, counts as
    // infinitely far and loses to any measurable point; if no point is measurable, index 0 stays
    // picked.
    const auto distance = [&](const CurvePoint& point) {
        const auto x = proxy.positionForX(point.celsius);
        const auto y = proxy.positionForY(point.percent);
        if (!frame || !x || !y) return std::numeric_limits<double>::infinity();
        const double d = std::hypot(frame->left() + *x - location.x(), frame->top() + *y - location.y());
        return std::isnan(d) ? std::numeric_limits<double>::infinity() : d;
    };
    int best = 0;
    double bestDistance = distance(points[0]);
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double d = distance(points[i]);
        if (d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

ClosedRange CurveEditor::limits(const std::vector<CurvePoint>& points, int index, ClosedRange xDomain) {
    // There is no bounds check: index must name an existing point, which dragMoved makes sure of
    // before calling.
    const auto g = static_cast<std::size_t>(index);
    const double lower = g == 0 ? xDomain.lower : points[g - 1].celsius + 1;
    // Example: points at 30, 50 and 70 in a 20...100 domain give 20...49 for the first, 31...69
    // for the middle and 51...100 for the last. Neighbours only one degree apart give a lower end
    // above the upper one.
    const double upper = g + 1 == points.size() ? xDomain.upper : points[g + 1].celsius - 1;
    return {lower, upper};
}

// Rounding comes before clamping: 44.6 °C within 31...69 lands at 45, and 120.4 % lands at 100.
CurvePoint CurveEditor::dragged(double celsius, double percent, ClosedRange limits) {
    // The upper limit is applied last, so it wins when the limits cross.
    return {std::min(limits.upper, std::max(limits.lower, std::round(celsius))),
            std::min(100.0, std::max(0.0, std::round(percent)))};
}

std::string CurveEditor::readout(std::optional<Hover> hover, bool editable) {
    // Without a hover the hint shows, in its editing variant when the curve can be changed; a
    // hover where the curve gives no share uses a text with only the temperature, in whole
    // degrees.
    if (!hover) return editable ? L10n::text("curve.hintEdit") : L10n::text("curve.hint");
    if (!hover->percent) return L10n::text("curve.hoverSystem", {{"temp", wholeDegrees(hover->celsius)}});
    // Example: 41.6 °C at 37.2 % reads "42 °C → 37 %"; "%%" prints a single percent sign.
    return CFormat::text("%.0f °C → %.0f %%", hover->celsius, *hover->percent);
}

std::string CurveEditor::nowText(double current) {
    return L10n::text("curve.now", {{"temp", wholeDegrees(current) + " °C"}});
}

QString CurveEditor::xLabel(double value) {
    // The cast truncates toward zero, so 39.9 would read "39°".
    return QString::number(static_cast<long long>(value)) + QStringLiteral("°");
}

QString CurveEditor::yLabel(double value) {
    return QString::number(static_cast<long long>(value)) + QStringLiteral(" %");
}

std::vector<double> CurveEditor::xTicks(ClosedRange xDomain) {
    std::vector<double> ticks;
    if (!std::isfinite(xDomain.lower) || !std::isfinite(xDomain.upper) || xDomain.upper < xDomain.lower) return ticks;
    // Marks start at the first multiple of 10 at or above the lower end, so 15...100 gives 20, 30
    // and so on up to 100. At most 1000 are made, however wide the domain; a domain whose upper
    // end lies below its lower one gives none.
    for (double v = std::ceil(xDomain.lower / 10) * 10; v <= xDomain.upper && ticks.size() < 1000; v += 10) {
        ticks.push_back(v);
    }
    return ticks;
}

QRectF CurveEditor::chartRect() const {
    const double row = QFontMetricsF(readoutFont()).height();
    // The chart takes the height left once the readout row and the spacing above it are taken off,
    // never less than zero; the readout is drawn in that strip below.
    return QRectF(0, 0, width(), std::max(0.0, height() - spacing - row));
}

ChartProxy CurveEditor::proxy() const {
    const QRectF chart = chartRect();
    const QFontMetricsF metrics(axisFont());
    // Margins for the labels: on the left, room for the widest y label "100 %" plus the gap; on
    // the right, half the last x label, since x labels are centred on their line; at the bottom,
    // one line of text plus the gap. topSpace above holds the rule's annotation.
    const double left = metrics.horizontalAdvance(yLabel(100)) + labelGap + 2;
    const double right = metrics.horizontalAdvance(xLabel(xDomain_.upper)) / 2 + 2;
    const double bottom = metrics.height() + labelGap;
    return ChartProxy(QRectF(chart.left() + left, chart.top() + topSpace, chart.width() - left - right,
                             chart.height() - topSpace - bottom),
                      xDomain_, shares);
}

void CurveEditor::dragMoved(QPointF location) {
    if (!editable_) return;
    const ChartProxy chart = proxy();
    const auto frame = chart.plotFrame();
    if (!frame) return;
    // Locations outside the frame still convert, to values beyond the domain; limits and dragged
    // pull them back inside.
    const auto x = chart.xAt(location.x() - frame->left());
    const auto y = chart.yAt(location.y() - frame->top());
    if (!x || !y) return;

    FanCurve curve = curve_.get();
    // The point is picked on the first step of a drag and kept until the drag ends, so passing
    // close to another point does not switch to it.
    if (!dragging_) dragging_ = pick(curve.points, chart, location);
    if (!dragging_) return;
    const auto g = static_cast<std::size_t>(*dragging_);
    // The owner may have taken points away while the drag runs: the drag ends.
    if (g >= curve.points.size()) {
        dragging_.reset();
        update();
        return;
    }
    const CurvePoint target = dragged(*x, *y, limits(curve.points, *dragging_, xDomain_));
    // The celsius is written first. The curve is then read again from the binding, and the percent
    // goes onto that copy only if the index still exists there.
    curve.points[g].celsius = target.celsius;
    curve_.set(curve);
    curve = curve_.get();
    if (g < curve.points.size()) {
        curve.points[g].percent = target.percent;
        curve_.set(curve);
    }
    update();
}

void CurveEditor::dragEnded() {
    // pressed_ is cleared even when no point was dragged, for example after a press that picked
    // nothing.
    pressed_ = false;
    if (!dragging_) return;
    dragging_.reset();
    update();
}

void CurveEditor::hoverMoved(std::optional<QPointF> location) {
    if (!location) {
        setHover(std::nullopt);
        return;
    }
    const ChartProxy chart = proxy();
    const auto frame = chart.plotFrame();
    // When the location cannot be converted, the previous hover is kept rather than cleared.
    if (!frame) return;
    const auto t = chart.xAt(location->x() - frame->left());
    if (!t) return;
    // The hover follows the temperature under the pointer, not the nearest point, and asks the
    // curve for its share there.
    setHover(Hover{*t, curve_.get().percent(*t)});
}

void CurveEditor::setHover(std::optional<Hover> hover) {
    if (hover == hover_) return;
    hover_ = hover;
    update();
}

QSize CurveEditor::sizeHint() const { return {520, 260}; }

QSize CurveEditor::minimumSizeHint() const { return {200, 160}; }

CurveEditor::LayerKey CurveEditor::layerKey() const {
    // Everything the layer's pixels depend on; paintEvent redraws the layer only when this differs
    // from the key it last drew with.
    return {size(),
            curve_.get(),
            xDomain_,
            dragging_,
            kit::color(Palette::Field::accent, this),
            kit::color(Palette::Field::accent2, this),
            kit::color(Palette::Field::line, this),
            kit::color(Palette::Field::muted, this),
            axisFont()};
}

void CurveEditor::drawLayer(QPainter& painter, const LayerKey& key, const ChartProxy& chart) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const auto frame = chart.plotFrame();
    if (!frame) return;
    // All colours and the font come from the key, so the drawing matches exactly what was
    // compared.
    const FanCurve& curve = key.curve;
    const QColor& accent = key.accent;
    const QColor& accent2 = key.accent2;
    const QColor& line = key.line;
    const QColor& muted = key.muted;
    const QRectF r = *frame;
    const auto at = [&](double celsius, double percent) -> std::optional<QPointF> {
        const auto x = chart.positionForX(celsius);
        const auto y = chart.positionForY(percent);
        if (!x || !y) return std::nullopt;
        return QPointF(r.left() + *x, r.top() + *y);
    };

    // Axes: grid lines and value labels, no ticks.
    const QFont& axis = key.axis;
    const QFontMetricsF metrics(axis);
    // Each x line gets its label centred below it, a gap under the plot's bottom edge.
    for (const double v : xTicks(xDomain_)) {
        const auto x = chart.positionForX(v);
        if (!x) continue;
        painter.setPen(QPen(line, 1));
        painter.drawLine(QPointF(r.left() + *x, r.top()), QPointF(r.left() + *x, r.bottom()));
        const QString label = xLabel(v);
        painter.setPen(muted);
        texts_.draw(painter, axis,
                    QPointF(r.left() + *x - texts_.width(axis, label) / 2, r.bottom() + labelGap + metrics.ascent()),
                    label);
    }
    for (const double v : yTicks) {
        const auto y = chart.positionForY(v);
        if (!y) continue;
        painter.setPen(QPen(line, 1));
        painter.drawLine(QPointF(r.left(), r.top() + *y), QPointF(r.right(), r.top() + *y));
        const QString label = yLabel(v);
        painter.setPen(muted);
        texts_.draw(painter, axis,
                    QPointF(r.left() - labelGap - texts_.width(axis, label),
                            r.top() + *y - metrics.height() / 2 + metrics.ascent()),
                    label);
    }
    // Without points the grid and its labels still show, but no zone, line or marks.
    if (curve.points.empty()) return;

    // The zone the fans are left to the system.
    const auto from = at(xDomain_.lower, 100);
    const auto to = at(curve.points.front().celsius, 0);
    // The zone spans the full height from the domain's lower end to the first point's temperature;
    // normalized keeps the rectangle valid should that point lie left of the lower end.
    if (from && to) painter.fillRect(QRectF(*from, *to).normalized(), withOpacity(accent, 0.06));

    QPainterPath polyline;
    std::vector<QPointF> marks;
    for (const auto& point : curve.points) {
        const auto p = at(point.celsius, point.percent);
        if (!p) continue;
        // Points that cannot be placed are skipped; the first one placed starts the path, and
        // marks collects the placed ones in order.
        if (polyline.elementCount() == 0) {
            polyline.moveTo(*p);
        } else {
            polyline.lineTo(*p);
        }
        marks.push_back(*p);
    }
    const QRectF extent = polyline.boundingRect();
    painter.setBrush(Qt::NoBrush);
    // The gradient runs across the extent of the line, from the first accent to the second.
    painter.setPen(
        QPen(QBrush(kit::horizontalGradient(extent, accent, accent2)), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(polyline);

    painter.setPen(Qt::NoPen);
    // m advances only for points that were placed, skipping exactly the ones skipped above, so
    // marks[m] stays matched to point i.
    for (std::size_t i = 0, m = 0; i < curve.points.size(); ++i) {
        if (!at(curve.points[i].celsius, curve.points[i].percent)) continue;
        // The dragged point is drawn larger and in the second accent.
        const bool active = key.dragging && static_cast<std::size_t>(*key.dragging) == i;
        const double d = diameter(active ? draggedArea : pointArea);
        painter.setBrush(active ? accent2 : accent);
        painter.drawEllipse(marks[m++], d / 2, d / 2);
    }

    // The last point's share held to the right edge.
    const auto& last = curve.points.back();
    const auto start = at(last.celsius, last.percent);
    // The dash ends at the domain's upper end at the last point's share.
    const auto end = at(xDomain_.upper, last.percent);
    if (start && end) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(dashed(withOpacity(accent2, 0.6), 2, 4, 4));
        painter.drawLine(*start, *end);
    }
}

void CurveEditor::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const LayerKey key = layerKey();
    // The key is compared on every paint; a different key drops the layer, and the drawing passed
    // to paint below is what fills it again.
    if (!layerKey_ || !(*layerKey_ == key)) {
        layer_.invalidate();
        layerKey_ = key;
    }
    // The same proxy serves the layer and the rule, so both line up.
    const ChartProxy chart = proxy();
    layer_.paint(painter, rect(), [this, &key, &chart](QPainter& layer) { drawLayer(layer, key, chart); });

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor& accent2 = key.accent2;
    const QColor& muted = key.muted;

    if (const auto frame = chart.plotFrame(); frame && current_) {
        const QRectF r = *frame;
        if (const auto x = chart.positionForX(*current_)) {
            const double ruleX = r.left() + *x;
            painter.setBrush(Qt::NoBrush);
            painter.setPen(dashed(withOpacity(accent2, 0.7), 1.5, 3, 3));
            painter.drawLine(QPointF(ruleX, r.top()), QPointF(ruleX, r.bottom()));
            const QFont font = annotationFont();
            const QFontMetricsF annotation(font);
            const QString text = kit::qs(nowText(*current_));
            painter.setPen(accent2);
            // Centred over the rule, moved inward to stay whole within the plot's edges.
            const double width = texts_.width(font, text);
            // Example: a frame from 40 to 440, text 80 wide and the rule at 420 give min(380, 360)
            // = 360, so the text spans 360...440.
            const double left = std::max(r.left(), std::min(ruleX - width / 2, r.right() - width));
            // The baseline sits 4 above the plot's top edge, inside the topSpace that proxy()
            // leaves.
            texts_.draw(painter, font, QPointF(left, r.top() - 4 - annotation.descent()), text);
        }
    }

    // The readout under the chart.
    const QFont font = readoutFont();
    const QFontMetricsF metrics(font);
    const QRectF row(0, chartRect().bottom() + spacing, width(), metrics.height());
    const QString text = kit::qs(readout(hover_, editable_));
    painter.setFont(font);
    // A hover reads out in the text colour with tabular figures; the hint stays muted.
    if (hover_) {
        painter.setPen(kit::color(Palette::Field::text, this));
        kit::drawTabular(painter, QPointF(row.left(), row.top() + metrics.ascent()), text);
    } else {
        painter.setPen(muted);
        texts_.draw(painter, font, QPointF(row.left(), row.top() + metrics.ascent()), text);
    }
}

void CurveEditor::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !editable_) return;
    pressed_ = true;
    // The press itself is a drag step, so a click alone moves the nearest point to the pointer.
    dragMoved(event->position());
}

void CurveEditor::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    // The hover clears outside the chart area, while a drag keeps following the pointer wherever
    // it goes until release.
    hoverMoved(chartRect().contains(at) ? std::optional(at) : std::nullopt);
    if (pressed_) dragMoved(at);
}

void CurveEditor::mouseReleaseEvent(QMouseEvent* event) {
    // Only the left button's release ends the drag, matching the press that started it.
    if (event->button() == Qt::LeftButton) dragEnded();
}

// Leaving clears the hover but not a running drag.
void CurveEditor::leaveEvent(QEvent*) { hoverMoved(std::nullopt); }

}  // namespace morvane
