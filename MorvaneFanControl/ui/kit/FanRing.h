#pragma once
// A ring gauge of one fan: a line-coloured track, an accent-gradient arc from
// the top clockwise for the fan's share of its range, and the speed in the
// centre. It redraws only when the arc or the speed it shows changes, and
// then only the stretch of the arc or the figures that changed; the track is
// drawn once and put back.

#include <QFont>
#include <QWidget>

class QPainter;
#include <optional>
#include <string>

#include "MorvaneFanControl/ui/kit/BackdropLayer.h"
#include "Quellis/readings/FanState.h"

namespace morvane {

class FanRing : public QWidget {
public:
    FanRing(FanState fan, double size, QWidget* parent = nullptr);

    void setFan(const FanState& fan);
    const FanState& fan() const { return fan_; }

    // The share of the ring the arc covers: 0 for a stopped fan, else 0.03...1.
    static double fraction(const FanState& fan);
    // "fan.help" with the speed, the share of the range and the limits.
    static std::string tooltip(const FanState& fan);

    // What the ring draws of a fan: the arc in Qt's sixteenths of a degree
    // (0 for none) and the speed in its centre. A fan that changes neither is
    // not drawn again.
    struct Drawn {
        int arc = 0;
        std::string speed;
        bool operator==(const Drawn&) const = default;
    };
    static Drawn drawn(const FanState& fan);

    static constexpr double lineWidth = 8;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Texts {
        QFont value;
        QFont unit;
    };
    Texts texts() const;
    QRectF circle() const;
    // What a change of the arc redraws: the stretch between its two ends.
    QRect arcChange(int from, int to) const;
    // What the speed's texts measure, kept while their fonts and the unit hold.
    struct Measures {
        QFont value;
        QFont unit;
        QString unitText;
        double digit = 0;
        double unitWidth = 0;
        double valueHeight = 0;
        double unitHeight = 0;
        double valueAscent = 0;
        double unitAscent = 0;
    };
    const Measures& measures() const;
    // Where a speed and the unit below it are drawn, with room to spare.
    QRectF speedRect(const std::string& speed, const Measures& texts) const;
    void paintRing(QPainter& painter, const QRectF& circle, int arc) const;
    void paintSpeed(QPainter& painter, const std::string& speed, const Measures& texts) const;

    FanState fan_;
    double size_;
    mutable std::optional<Measures> measures_;
    // The track, with the colour and circle it was drawn in.
    mutable BackdropLayer track_;
    mutable QColor trackColor_;
    mutable QRectF trackCircle_;
};

}  // namespace morvane
