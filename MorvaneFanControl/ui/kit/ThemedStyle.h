#pragma once
// The application's style: the platform's, except that scroll bars are drawn
// in the theme's colours. The track is clear, so it is the colour of what lies
// behind it (the page, a sheet's card), and the knob a rounded bar of the
// palette's PlaceholderText (the theme's muted text colour), half see-through
// and stronger while it is pressed or under the pointer; there are no step
// arrows.

#include <QProxyStyle>

namespace morvane::kit {

class ThemedStyle : public QProxyStyle {
public:
    ThemedStyle();

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

// Makes ThemedStyle the application's style (once).
void useThemedStyle();

}  // namespace morvane::kit
