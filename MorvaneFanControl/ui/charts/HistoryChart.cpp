#include "MorvaneFanControl/ui/charts/HistoryChart.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

#include "MorvaneFanControl/core/theme/Format.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/Text.h"
#include "Quellis/l10n/L10n.h"
#include "Quellis/support/CFormat.h"

namespace morvane {

namespace {

// Room for the value labels on the left and the time labels at the bottom.
constexpr double labelWidth = 38;
constexpr double topInset = 4;
constexpr double bottomSpace = 20;
// Seconds from the Unix epoch to 1 January 2001 00:00:00 UTC, where buckets are counted from.
constexpr double referenceDate = 978307200;
constexpr double minimumSpan = 60;
constexpr double legendDot = 7;
constexpr double legendSpacing = 14;
constexpr double legendInner = 5;

double seconds(Date date) { return std::chrono::duration<double>(date.time_since_epoch()).count(); }

Date dateOf(double secondsSinceEpoch) {
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(secondsSinceEpoch)));
}

double clamp01(double f) {
    if (std::isnan(f) || f < 0) return 0;
    return f > 1 ? 1 : f;
}

QLocale chartLocale() { return QLocale(kit::qs(L10n::locale())); }

QTime timeOfDay(Date date, const QTimeZone& zone) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, zone).time();
}

// The locale's standard time with seconds: its short time with the seconds
// after the minutes, joined by the same separator as hours and minutes.
QString timeWithSeconds(const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::ShortFormat);
    const auto minutes = format.indexOf(QStringLiteral("mm"));
    if (minutes < 1) return format;
    const QChar separator = format.at(minutes - 1);
    format.insert(minutes + 2, QString(separator) + QStringLiteral("ss"));
    return format;
}

QFont labelFont() { return kit::systemFont(10); }
QFont legendFont() { return kit::systemFont(11); }

}  // namespace

double HistoryChart::Plot::x(Date date) const {
    const double span = std::max(seconds(time.end) - seconds(time.start), 1.0);
    return rect.left() + (seconds(date) - seconds(time.start)) / span * rect.width();
}

double HistoryChart::Plot::y(double value) const {
    const double f = clamp01((value - domain.lower) / std::max(domain.upper - domain.lower, 0.001));
    return rect.bottom() - f * rect.height();
}

HistoryChart::HistoryChart(std::vector<HistoryPoint> points, const Clock& clock, QWidget* parent)
    : QWidget(parent), points_(std::move(points)), clock_(clock) {
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(kit::qs(L10n::text("chart.temperature") + ", " + L10n::text("chart.rpm")));
    setAccessibleDescription(kit::qs(accessibilityValue(points_)));
}

void HistoryChart::setPoints(std::vector<HistoryPoint> points) {
    if (same(points, points_)) return;
    points_ = std::move(points);
    setAccessibleDescription(kit::qs(accessibilityValue(points_)));
    update();
}

std::optional<HistoryPoint> HistoryChart::hoveredPoint() const {
    if (!hovered_ || *hovered_ < 0 || *hovered_ >= static_cast<int>(points_.size())) return std::nullopt;
    return points_[static_cast<std::size_t>(*hovered_)];
}

bool HistoryChart::same(const std::vector<HistoryPoint>& a, const std::vector<HistoryPoint>& b) {
    if (a.size() != b.size()) return false;
    return a.empty() || (a.front() == b.front() && a.back() == b.back());
}

std::vector<HistoryPoint> HistoryChart::thin(const std::vector<HistoryPoint>& points, double window, int buckets) {
    const double width = window / buckets;
    // No bucket to sort into: nothing to thin.
    if (points.empty() || !(width > 0) || !std::isfinite(width)) return points;
    const auto bucket = [width](Date date) { return std::floor((seconds(date) - referenceDate) / width); };
    const double newest = bucket(points.back().date);
    const double last = seconds(points.back().date);

    std::vector<HistoryPoint> kept;
    for (const auto& point : points) {
        if (last - seconds(point.date) > window) continue;
        const double b = bucket(point.date);
        if (b == newest) break;
        if (kept.empty() || b != bucket(kept.back().date)) {
            kept.push_back(point);
        } else {
            kept.back() = point;
        }
    }
    if (kept.empty()) return {points.back()};
    return kept;
}

HistoryChart::TimeDomain HistoryChart::timeDomain(const std::vector<HistoryPoint>& points, Date now) {
    const Date upper = points.empty() ? now : points.back().date;
    const Date floor = upper - std::chrono::duration_cast<Date::duration>(std::chrono::seconds(60));
    const Date lower = points.empty() ? floor : std::min(points.front().date, floor);
    return {lower, upper};
}

ClosedRange HistoryChart::temperatureDomain(const std::vector<HistoryPoint>& points) {
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -std::numeric_limits<double>::infinity();
    for (const auto& point : points) {
        if (!point.hottest || !std::isfinite(*point.hottest)) continue;
        lowest = std::min(lowest, *point.hottest);
        highest = std::max(highest, *point.hottest);
    }
    const bool none = !std::isfinite(lowest);
    return {none || lowest > 30 ? 25 : std::floor(lowest) - 5, none || highest <= 80 ? 85 : std::ceil(highest) + 5};
}

ClosedRange HistoryChart::rpmDomain(const std::vector<HistoryPoint>& points) {
    double highest = 0;
    for (const auto& point : points) {
        if (std::isfinite(point.rpm)) highest = std::max(highest, point.rpm);
    }
    return {0, std::max(1.1 * highest, 7000.0)};
}

std::vector<double> HistoryChart::ticks(ClosedRange domain) {
    const double d = domain.upper - domain.lower;
    if (!(d > 0) || !std::isfinite(d)) return {};
    const double rough = d / 4;
    const double m = std::pow(10, std::floor(std::log10(rough)));
    double step = 10 * m;
    for (const double candidate : {m, 2 * m, 5 * m}) {
        if (candidate >= rough) {
            step = candidate;
            break;
        }
    }
    if (!(step > 0) || !std::isfinite(step)) return {};
    std::vector<double> values;
    for (double v = step * std::ceil(domain.lower / step); v <= domain.upper; v += step) values.push_back(v);
    return values;
}

std::vector<Date> HistoryChart::minuteTicks(TimeDomain span, const QTimeZone& zone) {
    const double start = seconds(span.start);
    const auto startTime = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(start)), zone);
    if (!startTime.isValid()) return {};
    // Whole minutes of the zone's wall clock: shift by its offset, count, shift back.
    const double offset = startTime.offsetFromUtc();
    double minute = std::floor((start + offset) / 60) + 1;
    if (std::fmod(minute, 2) != 0) minute += 1;
    std::vector<Date> dates;
    const double end = seconds(span.end);
    for (double at = minute * 60 - offset; at <= end; at += 120) dates.push_back(dateOf(at));
    return dates;
}

QString HistoryChart::timeFormat() { return chartLocale().timeFormat(QLocale::ShortFormat); }

QPainterPath HistoryChart::curve(const std::vector<HistoryPoint>& points, const std::function<double(Date)>& x,
                                 const std::function<double(double)>& y,
                                 const std::function<std::optional<double>(const HistoryPoint&)>& value) {
    QPainterPath path;
    std::vector<QPointF> collected;
    collected.reserve(points.size());
    for (const auto& point : points) {
        if (const auto v = value(point)) {
            collected.emplace_back(x(point.date), y(*v));
        } else if (!collected.empty()) {
            flush(path, collected);
        }
    }
    if (!collected.empty()) flush(path, collected);
    return path;
}

void HistoryChart::flush(QPainterPath& path, std::vector<QPointF>& collected) {
    const std::size_t n = collected.size();
    if (n == 0) return;
    path.moveTo(collected.front());
    if (n > 2) {
        for (std::size_t i = 1; i + 1 < n; ++i) {
            path.quadTo(collected[i], (collected[i] + collected[i + 1]) / 2);
        }
    }
    if (n > 1) path.lineTo(collected.back());
    collected.clear();
}

std::optional<int> HistoryChart::nearest(const std::vector<HistoryPoint>& points, TimeDomain span, double x,
                                         double width) {
    if (points.empty()) return std::nullopt;
    const double f = clamp01((x - labelWidth) / std::max(width - labelWidth, 1.0));
    const double target = seconds(span.start) + f * (seconds(span.end) - seconds(span.start));
    if (points.size() == 1) return 0;
    std::size_t lo = 0;
    std::size_t hi = points.size() - 1;
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (seconds(points[mid].date) < target) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    if (lo == 0) return 0;
    const double before = std::fabs(target - seconds(points[lo - 1].date));
    const double after = std::fabs(seconds(points[lo].date) - target);
    return static_cast<int>(before < after ? lo - 1 : lo);
}

std::string HistoryChart::tooltip(const HistoryPoint& point, const QTimeZone& zone) {
    const QLocale here = chartLocale();
    const auto reading = [](const char* name, std::optional<double> value) {
        return std::string(name) + (value ? CFormat::text(" %.1f °C", *value) : std::string(" -"));
    };
    return here.toString(timeOfDay(point.date, zone), timeWithSeconds(here)).toStdString() + "  " +
           reading("CPU", point.cpu) + "  " + reading("GPU", point.gpu) + "  " + Format::rpm(point.rpm);
}

std::string HistoryChart::accessibilityValue(const std::vector<HistoryPoint>& points) {
    return points.empty() ? std::string() : tooltip(points.back());
}

HistoryChart::Plot HistoryChart::plot(QSizeF size, ClosedRange domain, TimeDomain time) {
    return {QRectF(labelWidth, topInset, std::max(size.width() - labelWidth, 1.0),
                   std::max(size.height() - bottomSpace, 1.0)),
            time, domain};
}

QRectF HistoryChart::plotFrame(Kind kind) const {
    const double top = kind == Kind::temperature ? 0 : temperatureHeight + spacing;
    return QRectF(0, top, width(), kind == Kind::temperature ? temperatureHeight : rpmHeight);
}

QSize HistoryChart::sizeHint() const {
    const double legend = QFontMetricsF(legendFont()).height();
    return {600, static_cast<int>(std::ceil(temperatureHeight + spacing + rpmHeight + spacing + legend))};
}

QSize HistoryChart::minimumSizeHint() const { return {200, sizeHint().height()}; }

void HistoryChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const TimeDomain time = timeDomain(points_, clock_.now());
    paintPlot(painter, plotFrame(Kind::temperature), Kind::temperature, temperatureDomain(points_), time);
    paintPlot(painter, plotFrame(Kind::rpm), Kind::rpm, rpmDomain(points_), time);
    const double top = temperatureHeight + spacing + rpmHeight + spacing;
    paintLegend(painter, QRectF(0, top, width(), height() - top));
}

void HistoryChart::paintPlot(QPainter& painter, const QRectF& canvas, Kind kind, ClosedRange domain,
                             TimeDomain time) const {
    painter.save();
    painter.translate(canvas.topLeft());
    const Plot p = plot(canvas.size(), domain, time);
    const QRectF& r = p.rect;
    const QColor line = kit::color(Palette::Field::line, this);
    const QColor muted = kit::color(Palette::Field::muted, this);
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);

    for (const double v : ticks(domain)) {
        const double y = p.y(v);
        painter.setPen(QPen(line, 1));
        painter.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
        const QString label = QString::number(static_cast<long long>(v));
        painter.setPen(muted);
        painter.drawText(
            QPointF(r.left() - 6 - metrics.horizontalAdvance(label), y - metrics.height() / 2 + metrics.ascent()),
            label);
    }

    const QLocale here = chartLocale();
    const QString format = timeFormat();
    for (const Date t : minuteTicks(time)) {
        const double x = p.x(t);
        painter.setPen(QPen(line, 1));
        painter.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
        const QString label = here.toString(timeOfDay(t, QTimeZone::systemTimeZone()), format);
        painter.setPen(muted);
        painter.drawText(QPointF(x - metrics.horizontalAdvance(label) / 2, r.bottom() + 3 + metrics.ascent()), label);
    }

    const auto x = [&p](Date date) { return p.x(date); };
    const auto y = [&p](double value) { return p.y(value); };
    const auto stroke = [&painter](const QColor& color) {
        return QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    };
    painter.setBrush(Qt::NoBrush);
    if (kind == Kind::rpm) {
        const QPainterPath series =
            curve(points_, x, y, [](const HistoryPoint& point) { return std::optional(point.rpm); });
        const QColor accent = kit::color(Palette::Field::accent, this);
        if (!points_.empty()) {
            QPainterPath area = series;
            area.lineTo(p.x(points_.back().date), r.bottom());
            area.lineTo(p.x(points_.front().date), r.bottom());
            area.closeSubpath();
            QLinearGradient fill(0, r.top(), 0, r.bottom());
            QColor top = accent, bottom = accent;
            top.setAlphaF(0.35f);
            bottom.setAlphaF(0.02f);
            fill.setColorAt(0, top);
            fill.setColorAt(1, bottom);
            painter.fillPath(area, fill);
        }
        painter.setPen(stroke(accent));
        painter.drawPath(series);
    } else {
        painter.setPen(stroke(kit::color(Palette::Field::heatHot, this)));
        painter.drawPath(curve(points_, x, y, [](const HistoryPoint& point) { return point.cpu; }));
        painter.setPen(stroke(kit::color(Palette::Field::heatCool, this)));
        painter.drawPath(curve(points_, x, y, [](const HistoryPoint& point) { return point.gpu; }));
    }

    if (const auto point = hoveredPoint()) {
        QColor hover = muted;
        hover.setAlphaF(hover.alphaF() * 0.5f);
        painter.setPen(QPen(hover, 1));
        const double at = p.x(point->date);
        painter.drawLine(QPointF(at, r.top()), QPointF(at, r.bottom()));
    }
    painter.restore();
}

void HistoryChart::paintLegend(QPainter& painter, const QRectF& row) const {
    const QFont font = legendFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    const double middle = row.center().y();
    const double baseline = middle - metrics.height() / 2 + metrics.ascent();
    double x = row.left();
    const QColor muted = kit::color(Palette::Field::muted, this);
    const auto entry = [&](Palette::Field field, const QString& text) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kit::color(field, this));
        painter.drawEllipse(QRectF(x, middle - legendDot / 2, legendDot, legendDot));
        x += legendDot + legendInner;
        painter.setPen(muted);
        painter.drawText(QPointF(x, baseline), text);
        x += metrics.horizontalAdvance(text) + legendSpacing;
    };
    entry(Palette::Field::heatHot, QStringLiteral("CPU"));
    entry(Palette::Field::heatCool, QStringLiteral("GPU"));

    if (const auto point = hoveredPoint()) {
        const QString text = kit::qs(tooltip(*point));
        painter.setPen(kit::color(Palette::Field::text, this));
        kit::drawTabular(painter, QPointF(row.right() - kit::tabularWidth(font, text), baseline), text);
    } else {
        const QString hint = kit::qs(L10n::text("chart.hoverHint"));
        painter.setPen(muted);
        painter.drawText(QPointF(row.right() - metrics.horizontalAdvance(hint), baseline), hint);
    }
}

void HistoryChart::setHovered(std::optional<int> index) {
    if (index == hovered_) return;
    hovered_ = index;
    update();
}

void HistoryChart::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    for (const Kind kind : {Kind::temperature, Kind::rpm}) {
        const QRectF frame = plotFrame(kind);
        if (frame.contains(at)) {
            const auto time = timeDomain(points_, clock_.now());
            setHovered(nearest(points_, time, at.x() - frame.left(), frame.width()));
            return;
        }
    }
    setHovered(std::nullopt);
}

void HistoryChart::leaveEvent(QEvent*) { setHovered(std::nullopt); }

}  // namespace morvane
