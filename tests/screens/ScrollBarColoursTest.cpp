#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QStyleFactory>
#include <QVBoxLayout>

#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/common/Page.h"
#include "MorvaneFanControl/screens/windows/WindowAppearance.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/ThemedStyle.h"

namespace morvane {
namespace {

std::string at(const QImage& image, QPoint point) { return image.pixelColor(point).name().toStdString(); }

// A page's scroll bar is drawn in its theme's colours in every theme, light
// and dark: the track is the page's background, the knob the theme's line.
TEST(ScrollBarColours, TrackIsThePagesBackgroundAndTheKnobTheLineInEveryTheme) {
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
            const auto colour = [&](Palette::Field field) {
                return Theme::hex(field)->resolve(appearance).name().toStdString();
            };
            // The knob is at the top, a fifth of the track long.
            EXPECT_EQ(at(drawn, {middle, 30}), colour(Palette::Field::line)) << look << " knob";
            EXPECT_EQ(at(drawn, {middle, 300}), colour(Palette::Field::background)) << look << " track";
            EXPECT_EQ(at(drawn, {middle, 398}), colour(Palette::Field::background)) << look << " no arrow at the end";
        }
    }
    Theme::setCurrent(AppTheme::morvane);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
}

}  // namespace
}  // namespace morvane
