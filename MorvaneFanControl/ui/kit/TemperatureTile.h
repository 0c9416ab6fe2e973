#pragma once
// The temperature of one sensor group: symbol and title (on two lines when
// one is too short for it), the value in display font 24 coloured by the heat
// scale, and a heat bar, on a tile. A new reading redraws only the band of
// the tile whose drawing it changes: the value's figure and colour, or the bar.

#include <QFont>
#include <QWidget>

class QPainter;
#include <optional>
#include <string>

#include "MorvaneFanControl/core/theme/ThemeColor.h"
#include "Quellis/readings/SensorGroup.h"

namespace morvane {

class TemperatureTile : public QWidget {
public:
    TemperatureTile(SensorGroup group, std::optional<double> value, QWidget* parent = nullptr);

    void setValue(std::optional<double> value);
    SensorGroup group() const { return group_; }
    std::optional<double> value() const { return value_; }

    // "sensor.noReading" with the group's title without a value, else
    // "<title>: <%.1f> °C".
    static std::string tooltip(SensorGroup group, std::optional<double> value);
    // Theme::heat of the value; muted without one.
    static Color valueColor(std::optional<double> value);

    static constexpr double padding = 14;
    static constexpr double spacing = 8;
    static constexpr double radius = 12;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // A title too long for one line at width takes two.
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintHeader(QPainter& painter) const;

    // The value's font and what it measures, kept while the font holds: a
    // font made anew looks its glyphs up again when first measured.
    struct ValueFace {
        QFont font;
        double height = 0;
        double ascent = 0;
    };
    const ValueFace& valueFace() const;
    void paintValue(QPainter& painter, const ValueFace& face) const;

    // The title as drawn at one width: on two lines, or on one and shortened
    // to fit. Laid out again only when the title or the width changed.
    struct TitleLayout {
        QString title;
        int width = -1;
        bool wraps = false;
        QString line;
    };
    const TitleLayout& titleLayout(const QString& title) const;

    // The tile's horizontal bands, each holding one part's drawing with room
    // to spare: the header above valueTop, the value above barTop, the bar below.
    struct Bands {
        int valueTop = 0;
        int barTop = 0;
    };
    Bands bands(const ValueFace& face) const;

    // The height at one width, kept while the title, its font and the width hold.
    struct HeightAt {
        QString title;
        QFont font;
        int width = -1;
        int height = 0;
    };

    SensorGroup group_;
    std::optional<double> value_;
    mutable TitleLayout titleLayout_;
    mutable HeightAt heightAt_;
    mutable std::optional<ValueFace> valueFace_;
};

}  // namespace morvane
