// What the building blocks compute from their fields: fill factors, arcs,
// tooltips, palettes and sizes.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MorvaneFanControl/ui/kit/BrandMark.h"
#include "MorvaneFanControl/ui/kit/FanRing.h"
#include "MorvaneFanControl/ui/kit/HeatBar.h"
#include "MorvaneFanControl/ui/kit/MorvaneButtonStyle.h"
#include "MorvaneFanControl/ui/kit/Shapes.h"
#include "MorvaneFanControl/ui/kit/TemperatureTile.h"
#include "MorvaneFanControl/ui/kit/ThemeSwatch.h"
#include "tests/ui/KitTestSupport.h"

namespace morvane {
namespace {

// Each test first calls kittest::useBundle and makes morvane the current theme, so the palette
// colours compared below come from one known theme; the swatch test switches to paper on purpose.
class KitFunctions : public ::testing::Test {
protected:
    void SetUp() override {
        kittest::useBundle();
        Theme::setCurrent(AppTheme::morvane);
    }
};

TEST_F(KitFunctions, HeatBarFillsFrom20To110WithATwoPercentStub) {
    // A NaN reading must fall to the stub like a missing one, not spread NaN into the width.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        std::optional<double> value;
        // The expected factor is (value − 20) / 90, never below 0.02 or above 1: 65 gives 45 / 90
        // = 0.5 and 22.7 gives 2.7 / 90 = 0.03, while 21.8 gives exactly 1.8 / 90 = 0.02, so every
        // reading up to 21.8 lands on the stub.
        double factor;
    } cases[] = {{std::nullopt, 0.02}, {20, 0.02}, {21, 0.02}, {21.8, 0.02},
                 {22.7, 0.03},         {65, 0.5},  {110, 1},   {130, 1},
                 {-5, 0.02},           {nan, 0.02}};
    for (const auto& c : cases) {
        // The message shows the reading when there is one, else "none".
        EXPECT_NEAR(HeatBar::widthFactor(c.value), c.factor, 1e-9) << (c.value ? std::to_string(*c.value) : "none");
    }
}

TEST_F(KitFunctions, HeatBarTooltipShowsOneDecimalOrNoReading) {
    EXPECT_EQ(HeatBar::tooltip(std::nullopt), "No reading");
    EXPECT_EQ(HeatBar::tooltip(65), "65.0 °C");
    // −3.46 rounds away to −3.5, so the sign is kept and one decimal shown.
    EXPECT_EQ(HeatBar::tooltip(-3.46), "-3.5 °C");
}

TEST_F(KitFunctions, FanRingArcCoversTheShareOfTheRangeWithAThreePercentFloor) {
    // Builds a fan state from speed and limits only; its other fields keep their defaults.
    const auto fan = [](double rpm, double minimum, double maximum) {
        FanState state;
        state.rpm = rpm;
        state.minimum = minimum;
        state.maximum = maximum;
        return state;
    };
    const struct {
        const char* name;
        FanState fan;
        // The expected share is (rpm − minimum) / (maximum − minimum), raised to 0.03 while the
        // fan turns: half way is 2000 / 4000 = 0.5 and 1040 is 40 / 4000 = 0.01, raised to 0.03; a
        // zero or negative speed gives 0, and an empty or inverted range gives the floor.
        double fraction;
    } cases[] = {
        {"stopped", fan(0, 1000, 5000), 0},
        {"negative speed", fan(-10, 1000, 5000), 0},
        {"below the minimum", fan(800, 1000, 5000), 0.03},
        {"at the minimum", fan(1000, 1000, 5000), 0.03},
        {"just above the minimum", fan(1040, 1000, 5000), 0.03},
        {"half way", fan(3000, 1000, 5000), 0.5},
        {"at the maximum", fan(5000, 1000, 5000), 1},
        {"above the maximum", fan(6000, 1000, 5000), 1},
        {"minimum equals maximum", fan(2000, 2000, 2000), 0.03},
        {"minimum above maximum", fan(2000, 3000, 2000), 0.03},
    };
    for (const auto& c : cases) EXPECT_NEAR(FanRing::fraction(c.fan), c.fraction, 1e-9) << c.name;
}

TEST_F(KitFunctions, FanRingTooltipNamesSpeedShareAndWholeLimits) {
    FanState turning;
    turning.rpm = 3000.4;
    turning.minimum = 1000.9;
    turning.maximum = 5000.9;
    // Speed and limits show whole (3000.4 as 3000, 1000.9 as 1000, 5000.9 as 5000), while the
    // share (3000.4 − 1000.9) / 4000 ≈ 0.49996 shows as 50 %; units follow a no-break space.
    EXPECT_EQ(FanRing::tooltip(turning), "3000\u00A0rpm · 50\u00A0% of range (1000–5000\u00A0rpm)");

    FanState noRange;
    noRange.rpm = 2000;
    noRange.minimum = 2000;
    noRange.maximum = 2000;
    // With no range the text shows 0 %, though the ring's arc would still draw its 0.03 floor.
    EXPECT_EQ(FanRing::tooltip(noRange), "2000\u00A0rpm · 0\u00A0% of range (2000–2000\u00A0rpm)");

    FanState stopped;
    stopped.maximum = std::numeric_limits<double>::infinity();
    // A zero speed reads "Stopped", and an infinite maximum prints as "-" instead of a number.
    EXPECT_EQ(FanRing::tooltip(stopped), "Stopped · 0\u00A0% of range (0–-\u00A0rpm)");
}

TEST_F(KitFunctions, TemperatureTileTooltipAndColour) {
    EXPECT_EQ(TemperatureTile::tooltip(SensorGroup::cpu, std::nullopt), "Processor: no reading");
    EXPECT_EQ(TemperatureTile::tooltip(SensorGroup::gpu, 71.46), "Graphics: 71.5 °C");
    // The missing reading must give exactly the muted colour; the hot one, a colour within 1 of
    // heatHot.
    EXPECT_EQ(TemperatureTile::valueColor(std::nullopt)->resolve(Appearance::dark),
              kittest::palette(Palette::Field::muted, Appearance::dark));
    EXPECT_TRUE(kittest::near(TemperatureTile::valueColor(95)->resolve(Appearance::dark),
                              kittest::palette(Palette::Field::heatHot, Appearance::dark), 1));
}

TEST_F(KitFunctions, ThemeSwatchPreviewsItsOwnThemeWhateverIsInForce) {
    // The theme in force must not leak into the preview.
    Theme::setCurrent(AppTheme::paper);
    for (const auto theme : AppTheme::allCases) {
        for (const auto scheme : {Appearance::light, Appearance::dark}) {
            // A dark-only theme is previewed dark even when the light scheme is asked for.
            const auto expected = AppTheme(theme).darkOnly() ? Appearance::dark : scheme;
            EXPECT_EQ(ThemeSwatch::palette(theme, scheme), Palette::of(theme, expected))
                << AppTheme(theme).id() << (scheme == Appearance::dark ? " dark" : " light");
        }
    }
    // A few backgrounds are pinned by value, so that a change to the palettes themselves shows
    // here and not only in the comparison above.
    EXPECT_EQ(ThemeSwatch::palette(AppTheme::morvane, Appearance::light).background, 0xF4F5FBu);
    EXPECT_EQ(ThemeSwatch::palette(AppTheme::morvane, Appearance::dark).background, 0x0E1015u);
    EXPECT_EQ(ThemeSwatch::palette(AppTheme::ocean, Appearance::light).background, 0x071423u);
}

TEST_F(KitFunctions, BrandMarkScalesWithItsSize) {
    // At size 10 the parts scale as 1.6, 0.72, 1 and 0.08 times the size.
    const auto sizes = BrandMark::sizes(10);
    EXPECT_DOUBLE_EQ(sizes.tilde, 16);
    EXPECT_DOUBLE_EQ(sizes.brand, 7.2);
    EXPECT_DOUBLE_EQ(sizes.title, 10);
    EXPECT_DOUBLE_EQ(sizes.lift, 0.8);
}

TEST_F(KitFunctions, ButtonStyleVariantsAndPressedOpacity) {
    for (const bool primary : {true, false}) {
        const MorvaneButtonStyle style{primary};
        // Pressed is 0.8 opacity for both variants; only the primary one has a gradient fill, and
        // only the quiet one carries a border.
        EXPECT_DOUBLE_EQ(style.look(true).opacity, 0.8);
        EXPECT_DOUBLE_EQ(style.look(false).opacity, 1);
        EXPECT_EQ(style.look(false).gradientFill, primary);
        EXPECT_EQ(style.look(false).border.has_value(), !primary) << "primary borders are transparent";
    }
    const auto quiet = MorvaneButtonStyle{false}.look(false);
    // The quiet border and text come from the line and text fields of the light palette; the
    // primary foreground is plain white in dark.
    EXPECT_EQ((*quiet.border)->resolve(Appearance::light), kittest::palette(Palette::Field::line, Appearance::light));
    EXPECT_EQ(quiet.foreground->resolve(Appearance::light), kittest::palette(Palette::Field::text, Appearance::light));
    EXPECT_EQ(MorvaneButtonStyle{true}.look(false).foreground->resolve(Appearance::dark), QColor(Qt::white));
}

// A window's or a sheet's corner mask: all four corners mirror each other,
// the straight edges stay whole, and the cut follows the corner's circle (a
// pixel stays when its centre is inside it).
TEST_F(KitFunctions, RoundedRegionCutsFourMirroredCornersOnTheCircle) {
    struct Case {
        QSize size;
        double radius;
    };
    // The last case has a radius larger than half its side, to test the clamp below.
    for (const Case& c : {Case{{300, 200}, 12}, Case{{320, 481}, 14}, Case{{57, 33}, 7.5}, Case{{9, 9}, 20}}) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " r " << c.radius);
        const QRegion region = kit::roundedRegion(c.size, c.radius);
        const int w = c.size.width(), h = c.size.height();
        EXPECT_EQ(region.boundingRect(), QRect(QPoint(0, 0), c.size));
        // The radius is clamped to half the shorter side: 9 by 9 with radius 20 cuts with 4.5.
        const double r = std::min(c.radius, std::min(w, h) / 2.0);
        int mismatches = 0, offCircle = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool in = region.contains(QPoint(x, y));
                // A pixel counts once if its left-right or its top-bottom mirror disagrees with
                // it.
                mismatches +=
                    in != region.contains(QPoint(w - 1 - x, y)) || in != region.contains(QPoint(x, h - 1 - y));
                // dx and dy are the distances from the pixel's centre to the corner circle's
                // centre, zero along the straight edges: for 300 by 200 at radius 12, pixel (0, 0)
                // has dx = dy = 11.5, and 11.5² · 2 = 264.5 > 144, so it must be cut.
                const double dx = std::max(0.0, r - (std::min(x, w - 1 - x) + 0.5));
                const double dy = std::max(0.0, r - (std::min(y, h - 1 - y) + 0.5));
                offCircle += in != (dx * dx + dy * dy <= r * r);
            }
        EXPECT_EQ(mismatches, 0) << "the corners are mirror images";
        EXPECT_EQ(offCircle, 0) << "the cut follows the circle";
    }
    // A zero width gives an empty region, not a one-line one.
    EXPECT_TRUE(kit::roundedRegion({0, 40}, 6).isEmpty());
}

}  // namespace
}  // namespace morvane
