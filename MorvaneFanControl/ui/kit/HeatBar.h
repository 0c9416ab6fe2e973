#pragma once
// A thin temperature bar, 5 points high: a line-coloured track and an accent
// gradient filled from 20 °C (empty) to 110 °C (full), never less than 2 %.

#include <QWidget>
#include <optional>
#include <string>

class QPainter;

namespace morvane {

class HeatBar : public QWidget {
public:
    explicit HeatBar(std::optional<double> value, QWidget* parent = nullptr);

    void setValue(std::optional<double> value);
    std::optional<double> value() const { return value_; }

    // The filled share of the track, 0.02...1.
    static double widthFactor(std::optional<double> value);
    // "No reading" without a value, else "%.1f °C".
    static std::string tooltip(std::optional<double> value);

    static constexpr double barHeight = 5;
    // Draws the bar of value into rect (its height is the bar's), colours as inside widget.
    static void paint(QPainter& painter, const QRectF& rect, std::optional<double> value, const QWidget* widget);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<double> value_;
};

}  // namespace morvane
