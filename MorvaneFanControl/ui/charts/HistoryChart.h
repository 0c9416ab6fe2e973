#pragma once
// The recent history of the machine: a temperature plot (CPU and GPU lines),
// a fan-speed plot with a filled area, and a legend row that shows a hint or
// the values of the sample under the pointer. Everything the drawing uses is
// computed by the pure functions below. The plots and the legend's entries are
// kept in a transparent layer composited over what lies beneath the chart,
// drawn again only when the history, the size, the pixel ratio, the colours,
// the texts or the time span change; the hover and the legend's value go on
// top.

#include <QColor>
#include <QFont>
#include <QString>
#include <QTimeZone>
#include <QWidget>
#include <optional>
#include <vector>

#include "MorvaneFanControl/core/model/HistoryPoint.h"
#include "MorvaneFanControl/ui/charts/ClosedRange.h"
#include "MorvaneFanControl/ui/charts/HistoryChartContent.h"
#include "MorvaneFanControl/ui/charts/LaidOutTexts.h"
#include "MorvaneFanControl/ui/kit/BackdropLayer.h"
#include "Quellis/support/Clock.h"

namespace morvane {

class HistoryChart : public QWidget {
public:
    enum class Kind { temperature, rpm };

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

    bool operator==(const HistoryChart& other) const { return history::same(points_, other.points_); }

    static constexpr double temperatureHeight = 130;
    static constexpr double rpmHeight = 90;
    static constexpr double spacing = 10;

    // How many times the layer was drawn (it is drawn again only when what it shows changed).
    int layerDraws() const { return layer_.draws(); }
    // Off: every paint draws the layer anew.
    void setLayerKept(bool kept) {
        layer_.setKeeping(kept);
        update();
    }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Everything the layer shows besides the points and the pixels beneath,
    // looked up once a paint: the drawing takes its colours and fonts from here.
    struct LayerKey {
        QSize size;
        history::TimeDomain time;
        QColor line, muted, accent, heatHot, heatCool;
        QFont label, legend;
        std::string locale;
        QByteArray zone;
        bool operator==(const LayerKey&) const = default;
    };

    LayerKey layerKey(history::TimeDomain time, const QTimeZone& zone) const;
    void drawLayer(QPainter& painter, const LayerKey& key, const QTimeZone& zone) const;
    void paintPlot(QPainter& painter, const QRectF& canvas, Kind kind, ClosedRange domain, const LayerKey& key,
                   const QTimeZone& zone) const;
    void paintHover(QPainter& painter, const QRectF& canvas, history::TimeDomain time, const QColor& muted) const;
    void paintLegend(QPainter& painter, const QRectF& row, const LayerKey& key) const;
    void paintLegendValue(QPainter& painter, const QRectF& row, const LayerKey& key, const QTimeZone& zone) const;
    QRectF legendRow() const;
    void setHovered(std::optional<int> index);
    // Announces the last point in the zone last looked up.
    void describe();

    std::vector<HistoryPoint> points_;
    const Clock& clock_;
    std::optional<int> hovered_;
    BackdropLayer layer_;
    std::optional<LayerKey> layerKey_;
    // The system's zone as of the last paint (or the start); the description is in it.
    QTimeZone zone_;
    mutable LaidOutTexts texts_;
};

}  // namespace morvane
