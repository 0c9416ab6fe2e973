#pragma once
// The interactive chart of one fan curve: temperature on the horizontal axis,
// share on the vertical one. Shows the points joined by a line, the zone below
// the first point, a dashed continuation to the right edge and a rule at the
// current temperature; when editable, the points are dragged one at a time
// between their neighbours. A line under the chart reads out the pointer.
// The grid, the axis labels, the zone, the line and the points are kept in a
// transparent layer composited over what lies beneath the editor, drawn again
// only when the curve, the dragged point, the size, the pixel ratio or the
// colours change; the rule and the readout go on top.

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "MorvaneFanControl/ui/charts/ChartProxy.h"
#include "MorvaneFanControl/ui/charts/ClosedRange.h"
#include "MorvaneFanControl/ui/charts/LaidOutTexts.h"
#include "MorvaneFanControl/ui/kit/BackdropLayer.h"
#include "MorvaneFanControl/ui/kit/Binding.h"
#include "Quellis/profiles/FanCurve.h"

namespace morvane {

class CurveEditor : public QWidget {
public:
    struct Hover {
        double celsius;
        std::optional<double> percent;
        bool operator==(const Hover&) const = default;
    };

    CurveEditor(Binding<FanCurve> curve, std::optional<double> current, bool editable, ClosedRange xDomain,
                QWidget* parent = nullptr);

    void setCurrent(std::optional<double> current);
    void setEditable(bool editable);
    // Redraws after the owner changed the curve.
    void refresh();

    FanCurve curve() const { return curve_.get(); }
    std::optional<double> current() const { return current_; }
    bool editable() const { return editable_; }
    ClosedRange xDomain() const { return xDomain_; }
    std::optional<int> dragging() const { return dragging_; }
    std::optional<Hover> hover() const { return hover_; }

    // Curve, current and editable; the domain and the view state are not compared.
    bool operator==(const CurveEditor& other) const;

    // The proxy of the chart as laid out now.
    ChartProxy proxy() const;

    // One pointer movement of a drag at location (chart coordinates).
    void dragMoved(QPointF location);
    void dragEnded();
    // The pointer at location over the chart; none when it left.
    void hoverMoved(std::optional<QPointF> location);

    // The point nearest to location on screen; ties keep the lower index.
    static std::optional<int> pick(const std::vector<CurvePoint>& points, const ChartProxy& proxy, QPointF location);
    // How far point index may move: one degree inside its neighbours, the domain at the ends.
    static ClosedRange limits(const std::vector<CurvePoint>& points, int index, ClosedRange xDomain);
    // Where a point dragged to (celsius, percent) lands within limits: whole degrees and percent.
    static CurvePoint dragged(double celsius, double percent, ClosedRange limits);
    // The line under the chart.
    static std::string readout(std::optional<Hover> hover, bool editable);
    // The rule's annotation at temperature current.
    static std::string nowText(double current);
    // Axis labels: "40°" and "75 %".
    static QString xLabel(double value);
    static QString yLabel(double value);
    // A mark every 10 °C from the domain's lower end.
    static std::vector<double> xTicks(ClosedRange xDomain);

    static constexpr double spacing = 8;
    static constexpr double topSpace = 18;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // How many times the layer was drawn.
    int layerDraws() const { return layer_.draws(); }
    // Off: every paint draws the layer anew.
    void setLayerKept(bool kept) {
        layer_.setKeeping(kept);
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Everything the layer shows, looked up once a paint: the drawing takes
    // its colours and font from here.
    struct LayerKey {
        QSize size;
        FanCurve curve;
        ClosedRange xDomain;
        std::optional<int> dragging;
        QColor accent, accent2, line, muted;
        QFont axis;
        bool operator==(const LayerKey&) const = default;
    };

    LayerKey layerKey() const;
    void drawLayer(QPainter& painter, const LayerKey& key, const ChartProxy& chart);
    QRectF chartRect() const;
    void setHover(std::optional<Hover> hover);

    Binding<FanCurve> curve_;
    std::optional<double> current_;
    bool editable_;
    ClosedRange xDomain_;
    std::optional<int> dragging_;
    std::optional<Hover> hover_;
    bool pressed_ = false;
    BackdropLayer layer_;
    std::optional<LayerKey> layerKey_;
    LaidOutTexts texts_;
};

}  // namespace morvane
