#pragma once
// The recent history of the machine: a temperature plot (CPU and GPU lines),
// a fan-speed plot with a filled area, and a legend row that shows a hint or
// the values of the sample under the pointer. Everything the drawing uses is
// computed by the pure functions below.

#include <QPainterPath>
#include <QString>
#include <QTimeZone>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "MorvaneFanControl/core/model/HistoryPoint.h"
#include "MorvaneFanControl/ui/charts/ClosedRange.h"
#include "Quellis/support/Clock.h"

namespace morvane {

class HistoryChart : public QWidget {
public:
    enum class Kind { temperature, rpm };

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

    // clock gives "now" for the time span of an empty history.
    explicit HistoryChart(std::vector<HistoryPoint> points, const Clock& clock = Clock::system(),
                          QWidget* parent = nullptr);

    // Takes a new history; redraws only when it differs by count, first or last sample.
    void setPoints(std::vector<HistoryPoint> points);
    const std::vector<HistoryPoint>& points() const { return points_; }
    // The index under the pointer, as stored (it may no longer fit the points).
    std::optional<int> hovered() const { return hovered_; }
    // The point at hovered when it fits.
    std::optional<HistoryPoint> hoveredPoint() const;
    // The temperature and fan-speed plot rectangles in the widget's coordinates.
    QRectF plotFrame(Kind kind) const;

    bool operator==(const HistoryChart& other) const { return same(points_, other.points_); }

    // Equality of two histories: count, first and last point.
    static bool same(const std::vector<HistoryPoint>& a, const std::vector<HistoryPoint>& b);
    // The history reduced for display: the last sample of every bucket of
    // window / buckets seconds within window seconds of the newest sample,
    // without the newest (still filling) bucket.
    static std::vector<HistoryPoint> thin(const std::vector<HistoryPoint>& points, double window, int buckets);
    static TimeDomain timeDomain(const std::vector<HistoryPoint>& points, Date now);
    static ClosedRange temperatureDomain(const std::vector<HistoryPoint>& points);
    static ClosedRange rpmDomain(const std::vector<HistoryPoint>& points);
    // The value grid of a domain.
    static std::vector<double> ticks(ClosedRange domain);
    // The time grid: even whole minutes after start, up to end, in zone.
    static std::vector<Date> minuteTicks(TimeDomain span, const QTimeZone& zone = QTimeZone::systemTimeZone());
    // Hour and minute in the current language's locale.
    static QString timeFormat();
    // One series as a path, broken where the value is missing.
    static QPainterPath curve(const std::vector<HistoryPoint>& points, const std::function<double(Date)>& x,
                              const std::function<double(double)>& y,
                              const std::function<std::optional<double>(const HistoryPoint&)>& value);
    // Adds one unbroken segment of collected screen points to path and empties them.
    static void flush(QPainterPath& path, std::vector<QPointF>& collected);
    // The sample nearest to pointer x in a plot of the given width.
    static std::optional<int> nearest(const std::vector<HistoryPoint>& points, TimeDomain span, double x, double width);
    // "12:04:05  CPU 61.2 °C  GPU -  2317 rpm".
    static std::string tooltip(const HistoryPoint& point, const QTimeZone& zone = QTimeZone::systemTimeZone());
    // What the plots announce for accessibility: tooltip of the last point, or nothing.
    static std::string accessibilityValue(const std::vector<HistoryPoint>& points);
    // The plot rectangle and mappings of a canvas of size.
    static Plot plot(QSizeF size, ClosedRange domain, TimeDomain time);

    static constexpr double temperatureHeight = 130;
    static constexpr double rpmHeight = 90;
    static constexpr double spacing = 10;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void paintPlot(QPainter& painter, const QRectF& canvas, Kind kind, ClosedRange domain, TimeDomain time) const;
    void paintLegend(QPainter& painter, const QRectF& row) const;
    void setHovered(std::optional<int> index);

    std::vector<HistoryPoint> points_;
    const Clock& clock_;
    std::optional<int> hovered_;
};

}  // namespace morvane
