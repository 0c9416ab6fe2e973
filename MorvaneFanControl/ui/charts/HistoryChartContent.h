#pragma once
// What the history chart computes, apart from how it is drawn: the thinned
// history, the time and value domains, the grids, the series paths, the sample
// under the pointer and the texts.

#include <QLocale>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QTime>
#include <QTimeZone>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "MorvaneFanControl/core/model/HistoryPoint.h"
#include "MorvaneFanControl/ui/charts/ClosedRange.h"

namespace morvane::history {

// Room for the value labels on the left and the time labels at the bottom of a plot.
inline constexpr double labelWidth = 38;
inline constexpr double topInset = 4;
inline constexpr double bottomSpace = 20;

struct TimeDomain {
    Date start;
    Date end;
    bool operator==(const TimeDomain&) const = default;
};

// Where one plot draws: the plot rectangle inside a canvas and the mappings into it.
struct Plot {
    QRectF rect;
    TimeDomain time;
    ClosedRange domain;
    double x(Date date) const;
    double y(double value) const;
};

// Equality of two histories: count, first and last point.
bool same(const std::vector<HistoryPoint>& a, const std::vector<HistoryPoint>& b);
// The history reduced for display: the last sample of every bucket of
// window / buckets seconds within window seconds of the newest sample,
// without the newest (still filling) bucket.
std::vector<HistoryPoint> thin(const std::vector<HistoryPoint>& points, double window, int buckets);
TimeDomain timeDomain(const std::vector<HistoryPoint>& points, Date now);
ClosedRange temperatureDomain(const std::vector<HistoryPoint>& points);
ClosedRange rpmDomain(const std::vector<HistoryPoint>& points);
// The value grid of a domain.
std::vector<double> ticks(ClosedRange domain);
// The time grid: even whole minutes after start, up to end, in zone.
std::vector<Date> minuteTicks(TimeDomain span, const QTimeZone& zone = QTimeZone::systemTimeZone());
// Where a time label of width centred under grid line x begins: moved inward
// so that it stays within the plot's left and right edges.
double timeLabelLeft(double x, double width, const QRectF& plot);
// The current language's locale, and hour and minute in it.
QLocale chartLocale();
QString timeFormat();
// The wall-clock time of date in zone.
QTime timeOfDay(Date date, const QTimeZone& zone);
// One series as a path, broken where the value is missing.
QPainterPath curve(const std::vector<HistoryPoint>& points, const std::function<double(Date)>& x,
                   const std::function<double(double)>& y,
                   const std::function<std::optional<double>(const HistoryPoint&)>& value);
// Adds one unbroken segment of collected screen points to path and empties them.
void flush(QPainterPath& path, std::vector<QPointF>& collected);
// The sample nearest to pointer x in a plot of the given width.
std::optional<int> nearest(const std::vector<HistoryPoint>& points, TimeDomain span, double x, double width);
// "12:04:05  CPU 61.2 °C  GPU -  2317 rpm".
std::string tooltip(const HistoryPoint& point, const QTimeZone& zone = QTimeZone::systemTimeZone());
// What the plots announce for accessibility: tooltip of the last point in zone, or nothing.
std::string accessibilityValue(const std::vector<HistoryPoint>& points, const QTimeZone& zone);
// The plot rectangle and mappings of a canvas of size.
Plot plot(QSizeF size, ClosedRange domain, TimeDomain time);

}  // namespace morvane::history
