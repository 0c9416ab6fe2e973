#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/common/Page.h"
#include "MorvaneFanControl/screens/windows/WindowAppearance.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/ThemedStyle.h"

namespace morvane {
namespace {

// Within the rounding of drawing see-through colours.
testing::AssertionResult near(const QColor& drawn, const QColor& wanted) {
    const int off = std::max({std::abs(drawn.red() - wanted.red()), std::abs(drawn.green() - wanted.green()),
                              std::abs(drawn.blue() - wanted.blue())});
    if (off <= 2) return testing::AssertionSuccess();
    return testing::AssertionFailure() << drawn.name().toStdString() << " is not " << wanted.name().toStdString();
}

// Share of over laid on under, as the knob is drawn.
QColor blend(const QColor& over, double share, const QColor& under) {
    const auto mix = [&](int a, int b) { return static_cast<int>(std::lround(a * share + b * (1 - share))); };
    return {mix(over.red(), under.red()), mix(over.green(), under.green()), mix(over.blue(), under.blue())};
}

// A page's scroll bar is drawn in its theme's colours in every theme, light
// and dark: the track is the page's background, the knob the theme's muted
// text colour laid lightly over it.
TEST(ScrollBarColours, TrackIsThePagesBackgroundAndTheKnobItsMutedColourInEveryTheme) {
    kit::useThemedStyle();
    for (const auto value : AppTheme::allCases) {
        const AppTheme theme(value);
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            const std::string look = std::string(theme.id()) + (appearance == Appearance::dark ? " dark" : " light");
            Theme::setCurrent(theme);
            Page page(0, 0);
            auto* tall = new QWidget;
            tall->setFixedHeight(2000);
            page.column()->addWidget(tall);
            kit::setAppearance(&page, appearance);
            page.setPalette(WindowAppearance::palette(appearance));
            page.resize(300, 400);
            page.setAttribute(Qt::WA_DontShowOnScreen);
            page.show();
            QApplication::processEvents();
            const QScrollBar* bar = page.verticalScrollBar();
            ASSERT_TRUE(bar->isVisible()) << look;
            const QImage drawn = page.grab().toImage();
            const int middle = bar->mapTo(&page, QPoint(bar->width() / 2, 0)).x();
            const QColor background = Theme::hex(Palette::Field::background)->resolve(appearance);
            const QColor muted = Theme::hex(Palette::Field::muted)->resolve(appearance);
            // The knob is at the top, a fifth of the track long.
            EXPECT_TRUE(near(drawn.pixelColor(middle, 30), blend(muted, 0.4, background))) << look << " knob";
            EXPECT_TRUE(near(drawn.pixelColor(middle, 300), background)) << look << " track";
            EXPECT_TRUE(near(drawn.pixelColor(middle, 398), background)) << look << " no arrow at the end";
        }
    }
    Theme::setCurrent(AppTheme::morvane);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
}

}  // namespace
}  // namespace morvane
