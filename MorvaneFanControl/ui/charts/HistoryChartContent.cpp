/*
 * Computes everything the history chart draws apart from the painting: the mappings from time and
 * value into a plot rectangle, the thinned history, the time and value domains with their grids,
 * the series paths, the sample under the pointer and the texts. All sample times are turned into
 * double seconds since the Unix epoch before any arithmetic. The history is taken to be sorted by
 * date, oldest first: thin, timeDomain and nearest read it in that order.
 */
#include "MorvaneFanControl/ui/charts/HistoryChartContent.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

#include "MorvaneFanControl/core/theme/Format.h"
#include "MorvaneFanControl/ui/kit/Text.h"
#include "Quellis/l10n/L10n.h"
#include "Quellis/support/CFormat.h"

namespace morvane::history {

namespace {

// Seconds from the Unix epoch to 1 January 2001 00:00:00 UTC, where buckets are counted from.
constexpr double referenceDate = 978307200;

double seconds(Date date) { return std::chrono::duration<double>(date.time_since_epoch()).count(); }

Date dateOf(double secondsSinceEpoch) {
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(secondsSinceEpoch)));
}

double clamp01(double f) {
    if (std::isnan(f) || f < 0) return 0;
    return f > 1 ? 1 : f;
}

// The locale's standard time with seconds: its short time with the seconds
// after the minutes, joined by the same separator as hours and minutes.
QString timeWithSeconds(const QLocale& locale) {
    // Example: "HH:mm" has "mm" at index 3, so ":ss" goes in at index 5, giving "HH:mm:ss"; with
    // no "mm", or "mm" at the very start, the short format is returned unchanged.
    QString format = locale.timeFormat(QLocale::ShortFormat);
    const auto minutes = format.indexOf(QStringLiteral("mm"));
    if (minutes < 1) return format;
    const QChar separator = format.at(minutes - 1);
    format.insert(minutes + 2, QString(separator) + QStringLiteral("ss"));
    return format;
}

}  // namespace

QLocale chartLocale() { return QLocale(kit::qs(L10n::locale())); }

QTime timeOfDay(Date date, const QTimeZone& zone) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, zone).time();
}

double Plot::x(Date date) const {
    // The span is at least one second, so a domain whose start equals its end does not divide by
    // zero; dates outside the domain map outside the rectangle, since x is not clamped.
    const double span = std::max(seconds(time.end) - seconds(time.start), 1.0);
    return rect.left() + (seconds(date) - seconds(time.start)) / span * rect.width();
}

double Plot::y(double value) const {
    // Values are clamped into the rectangle, and a domain narrower than 0.001 is widened to that.
    // Example: domain 25 to 85 and value 55 give f = 0.5, the middle height.
    const double f = clamp01((value - domain.lower) / std::max(domain.upper - domain.lower, 0.001));
    return rect.bottom() - f * rect.height();
}

bool same(const std::vector<HistoryPoint>& a, const std::vector<HistoryPoint>& b) {
    if (a.size() != b.size()) return false;
    // Two histories of equal count with equal first and last samples compare equal whatever lies
    // between them.
    return a.empty() || (a.front() == b.front() && a.back() == b.back());
}

std::vector<HistoryPoint> thin(const std::vector<HistoryPoint>& points, double window, int buckets) {
    // A bucket count of zero gives an infinite width and a negative one a negative width; both
    // return the history untouched.
    const double width = window / buckets;
    // No bucket to sort into: nothing to thin.
    if (points.empty() || !(width > 0) || !std::isfinite(width)) return points;
    // Buckets are counted from the fixed reference date, so a sample stays in the same bucket from
    // call to call as the newest sample moves on.
    const auto bucket = [width](Date date) { return std::floor((seconds(date) - referenceDate) / width); };
    const double newest = bucket(points.back().date);
    const double last = seconds(points.back().date);

    std::vector<HistoryPoint> kept;
    for (const auto& point : points) {
        if (last - seconds(point.date) > window) continue;
        const double b = bucket(point.date);
        // The first sample in the newest bucket ends the walk, so none of that bucket is kept.
        // Example: width 5 s and samples at 0, 2, 6 and 11 s past a bucket edge give buckets 0, 0,
        // 1 and 2; the result is the samples at 2 and 6 s.
        if (b == newest) break;
        if (kept.empty() || b != bucket(kept.back().date)) {
            kept.push_back(point);
        } else {
            // A later sample in the same bucket replaces the earlier one, so each bucket keeps its
            // last sample.
            kept.back() = point;
        }
    }
    // When every sample in the window is still in the newest bucket, the newest sample alone is
    // shown.
    if (kept.empty()) return {points.back()};
    return kept;
}

TimeDomain timeDomain(const std::vector<HistoryPoint>& points, Date now) {
    const Date upper = points.empty() ? now : points.back().date;
    const Date floor = upper - std::chrono::duration_cast<Date::duration>(std::chrono::seconds(60));
    // The domain spans at least the last minute before its end, and reaches back further only when
    // the first sample is older.
    const Date lower = points.empty() ? floor : std::min(points.front().date, floor);
    return {lower, upper};
}

ClosedRange temperatureDomain(const std::vector<HistoryPoint>& points) {
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -std::numeric_limits<double>::infinity();
    for (const auto& point : points) {
        if (!point.hottest || !std::isfinite(*point.hottest)) continue;
        lowest = std::min(lowest, *point.hottest);
        highest = std::max(highest, *point.hottest);
    }
    const bool none = !std::isfinite(lowest);
    // The fixed 25 to 85 range widens only past its edges. Example: a lowest reading of 28.4 gives
    // floor 28 minus 5 = 23, and a highest of 92.1 gives ceil 93 plus 5 = 98.
    return {none || lowest > 30 ? 25 : std::floor(lowest) - 5, none || highest <= 80 ? 85 : std::ceil(highest) + 5};
}

ClosedRange rpmDomain(const std::vector<HistoryPoint>& points) {
    double highest = 0;
    for (const auto& point : points) {
        if (std::isfinite(point.rpm)) highest = std::max(highest, point.rpm);
    }
    // The top leaves 10% headroom over the fastest fan and is never below 7000; for example 8000
    // rpm gives 8800.
    return {0, std::max(1.1 * highest, 7000.0)};
}

std::vector<double> ticks(ClosedRange domain) {
    const double d = domain.upper - domain.lower;
    if (!(d > 0) || !std::isfinite(d)) return {};
    const double rough = d / 4;
    // The step is the smallest of 1, 2 or 5 times a power of ten that covers a quarter of the
    // range. Example: 25 to 85 gives rough 15 and m 10, so the step is 20 and the ticks are 40, 60
    // and 80.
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

std::vector<Date> minuteTicks(TimeDomain span, const QTimeZone& zone) {
    const double start = seconds(span.start);
    const auto startTime = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(start)), zone);
    if (!startTime.isValid()) return {};
    // Whole minutes of the zone's wall clock: shift by its offset, count, shift back.
    const double offset = startTime.offsetFromUtc();
    // The first whole wall-clock minute strictly after start, moved up to an even minute, and then
    // one tick every two minutes; the offset found at start is used for the whole span.
    double minute = std::floor((start + offset) / 60) + 1;
    if (std::fmod(minute, 2) != 0) minute += 1;
    std::vector<Date> dates;
    const double end = seconds(span.end);
    for (double at = minute * 60 - offset; at <= end; at += 120) dates.push_back(dateOf(at));
    return dates;
}

QString timeFormat() { return chartLocale().timeFormat(QLocale::ShortFormat); }

QPainterPath curve(const std::vector<HistoryPoint>& points, const std::function<double(Date)>& x,
                   const std::function<double(double)>& y,
                   const std::function<std::optional<double>(const HistoryPoint&)>& value) {
    QPainterPath path;
    std::vector<QPointF> collected;
    collected.reserve(points.size());
    for (const auto& point : points) {
        if (const auto v = value(point)) {
            collected.emplace_back(x(point.date), y(*v));
        } else if (!collected.empty()) {
            // A missing value ends the current run, so the path has a gap there instead of joining
            // across it.
            flush(path, collected);
        }
    }
    if (!collected.empty()) flush(path, collected);
    return path;
}

void flush(QPainterPath& path, std::vector<QPointF>& collected) {
    const std::size_t n = collected.size();
    if (n == 0) return;
    path.moveTo(collected.front());
    if (n > 2) {
        for (std::size_t i = 1; i + 1 < n; ++i) {
            // Each interior sample is a control point and each curve ends halfway to the next
            // sample, so the path passes through the first and last samples but only near the
            // interior ones. Two samples give a straight line, and a single one only a move.
            path.quadTo(collected[i], (collected[i] + collected[i + 1]) / 2);
        }
    }
    if (n > 1) path.lineTo(collected.back());
    collected.clear();
}

std::optional<int> nearest(const std::vector<HistoryPoint>& points, TimeDomain span, double x, double width) {
    if (points.empty()) return std::nullopt;
    // The pointer is mapped across the plot to the right of the value labels, clamped to its ends.
    // Example: width 438 and x 238 give f = 0.5, the middle of the time span.
    const double f = clamp01((x - labelWidth) / std::max(width - labelWidth, 1.0));
    const double target = seconds(span.start) + f * (seconds(span.end) - seconds(span.start));
    if (points.size() == 1) return 0;
    std::size_t lo = 0;
    std::size_t hi = points.size() - 1;
    // Finds the first sample not earlier than the target, or the last sample when all are earlier.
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
    // Of the two neighbours of the target, the nearer one wins; a tie goes to the later sample.
    return static_cast<int>(before < after ? lo - 1 : lo);
}

std::string tooltip(const HistoryPoint& point, const QTimeZone& zone) {
    const QLocale here = chartLocale();
    const auto reading = [](const char* name, std::optional<double> value) {
        // A missing reading shows as "-" rather than a number.
        return std::string(name) + (value ? CFormat::text(" %.1f °C", *value) : std::string(" -"));
    };
    return here.toString(timeOfDay(point.date, zone), timeWithSeconds(here)).toStdString() + "  " +
           reading("CPU", point.cpu) + "  " + reading("GPU", point.gpu) + "  " + Format::rpm(point.rpm);
}

std::string accessibilityValue(const std::vector<HistoryPoint>& points, const QTimeZone& zone) {
    return points.empty() ? std::string() : tooltip(points.back(), zone);
}

double timeLabelLeft(double x, double width, const QRectF& plot) {
    // The right-edge limit comes first and the left edge last, so a label wider than the plot
    // starts at the plot's left edge. Example: plot 38 to 438, width 40 and x 430 give 398.
    return std::max(plot.left(), std::min(x - width / 2, plot.right() - width));
}

Plot plot(QSizeF size, ClosedRange domain, TimeDomain time) {
    // The rectangle starts below the top inset and leaves the time labels' room at the bottom,
    // each side at least one unit. Example: a 400 by 130 canvas gives a rectangle at (38, 4) of
    // 362 by 110.
    return {QRectF(labelWidth, topInset, std::max(size.width() - labelWidth, 1.0),
                   std::max(size.height() - bottomSpace, 1.0)),
            time, domain};
}

}  // namespace morvane::history
