/*
 * Tests the theme's global state: Theme::setCurrent picks the active theme, and Theme's helpers
 * return colours that are resolved later for a light or dark appearance. The tests cover dark-only
 * themes, colours by appearance, heat colours built from temperature steps, the choice of text
 * colour on the accent by luminance, and the tide colours. Because the current theme is global,
 * TearDown sets it back to morvane after each test. The last test registers fonts from a resource
 * folder named by an environment variable and expects the display font to come from there.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "MorvaneFanControl/core/theme/Theme.h"

namespace morvane {

namespace fs = std::filesystem;

namespace {

using Field = Palette::Field;

// Drops the alpha byte so a colour can be compared with a plain 24-bit hex value.
std::uint32_t value(const QColor& color) { return color.rgb() & 0xFFFFFF; }

// Turns a theme Color into a concrete QColor for one appearance, dark unless the caller asks for
// light.
QColor resolved(const Color& color, Appearance appearance = Appearance::dark) { return color->resolve(appearance); }

class ThemeTest : public ::testing::Test {
protected:
    // setCurrent changes state shared by every test, so resetting it keeps the result of each test
    // independent of the order the tests run in.
    void TearDown() override { Theme::setCurrent(AppTheme::morvane); }
};

TEST_F(ThemeTest, DarkOnlyThemesIgnoreTheAppearance) {
    // For ocean and terminal, the light palette equals the dark one, and a light or system request
    // still yields dark.
    for (const auto theme : {AppTheme::ocean, AppTheme::terminal}) {
        Theme::setCurrent(theme);
        EXPECT_EQ(Theme::palette(Appearance::light), Theme::palette(Appearance::dark));
        EXPECT_EQ(Theme::appearance(theme, AppAppearance::light), Appearance::dark);
        EXPECT_EQ(Theme::appearance(theme, AppAppearance::system), Appearance::dark);
    }
    // Graphite with the system setting gives no fixed appearance, while paper and morvane follow
    // an explicit choice.
    EXPECT_EQ(Theme::appearance(AppTheme::graphite, AppAppearance::system), std::nullopt);
    EXPECT_EQ(Theme::appearance(AppTheme::paper, AppAppearance::light), Appearance::light);
    EXPECT_EQ(Theme::appearance(AppTheme::morvane, AppAppearance::dark), Appearance::dark);
}

TEST_F(ThemeTest, ColoursFollowTheAppearanceTheyAreDrawnIn) {
    Theme::setCurrent(AppTheme::paper);
    // One Color from hex() gives different values when resolved for dark and for light, and it is
    // fully opaque.
    const auto background = Theme::hex(Field::background);
    EXPECT_EQ(value(resolved(background, Appearance::dark)), 0x18140Fu);
    EXPECT_EQ(value(resolved(background, Appearance::light)), 0xF3EDE2u);
    EXPECT_EQ(resolved(background).alpha(), 255);
}

TEST_F(ThemeTest, HeatStepsAndBlend) {
    struct Case {
        double celsius;
        int step;
    };
    // The cases fit rounding celsius minus 40 to a whole step and clamping to 0...50: 40.5 gives
    // 0.5, which becomes 1; 89.4 gives 49; 95 is clamped to 50.
    const Case cases[] = {{-10, 0}, {40.4, 0}, {40.5, 1}, {65, 25}, {89.4, 49}, {89.5, 50}, {95, 50}};
    for (const auto& c : cases) EXPECT_EQ(Theme::heatStep(c.celsius), c.step) << c.celsius;

    Theme::setCurrent(AppTheme::graphite);  // cool 0x8B93A1, hot 0xFF7A33
    EXPECT_EQ(value(resolved(Theme::heat(40.4))), 0x8B93A1u);
    EXPECT_EQ(value(resolved(Theme::heat(95))), 0xFF7A33u);
    // 65 degrees is step 25 of 50, so the colour sits halfway: each channel is the mean of cool
    // and hot, within about one step of 8-bit rounding.
    const auto half = resolved(Theme::heat(65));
    EXPECT_NEAR(half.redF(), (0x8B / 255.0 + 0xFF / 255.0) / 2, 0.003);
    EXPECT_NEAR(half.blueF(), (0xA1 / 255.0 + 0x33 / 255.0) / 2, 0.003);
    // No reading, or not a number: the muted colour.
    EXPECT_EQ(Theme::heat(std::nullopt), Theme::hex(Field::muted));
    EXPECT_EQ(Theme::heat(NAN), Theme::hex(Field::muted));
    // One cached colour per step.
    EXPECT_EQ(Theme::heat(65.2), Theme::heat(64.8));
}

TEST_F(ThemeTest, TextOnAccentByLuminance) {
    struct Case {
        AppTheme theme;
        Appearance appearance;
        std::uint32_t expected;
    };
    // The cases place the switch from white text to dark text somewhere between accent luminance
    // 0.45 and 0.57.
    const Case cases[] = {
        {AppTheme::morvane, Appearance::dark, 0xFFFFFF},    // 0x1A66FF, about 0.38
        {AppTheme::graphite, Appearance::dark, 0x121315},   // 0xFF7A33, about 0.57
        {AppTheme::graphite, Appearance::light, 0xFFFFFF},  // 0xE8590C, about 0.45
        {AppTheme::terminal, Appearance::light, 0x030603},  // 0x39FF6A, about 0.79
    };
    for (const auto& c : cases) {
        Theme::setCurrent(c.theme);
        EXPECT_EQ(value(resolved(Theme::onAccent(), c.appearance)), c.expected) << c.theme.id();
    }
}

TEST_F(ThemeTest, TideColours) {
    Theme::setCurrent(AppTheme::morvane);
    EXPECT_EQ(value(resolved(Theme::tideText(), Appearance::dark)), 0x80AAFFu);
    EXPECT_EQ(value(resolved(Theme::tideText(), Appearance::light)), 0x0041C2u);
    const auto mist = resolved(Theme::tideMist());
    EXPECT_EQ(value(mist), 0x1A66FFu);
    EXPECT_NEAR(mist.alphaF(), 0.16, 0.005);
    // In every theme and appearance but morvane dark, the tide text is the palette's accent;
    // morvane dark uses its own lighter value checked above.
    for (const auto theme : AppTheme::allCases) {
        Theme::setCurrent(theme);
        for (const auto appearance : {Appearance::light, Appearance::dark}) {
            if (theme == AppTheme::morvane && appearance == Appearance::dark) continue;
            EXPECT_EQ(value(resolved(Theme::tideText(), appearance)), Theme::palette(appearance).accent);
        }
    }
}

TEST_F(ThemeTest, CacheIsRebuiltForANewTheme) {
    Theme::setCurrent(AppTheme::graphite);
    const auto graphite = Theme::hex(Field::accent);
    // Two reads under the same theme give equal colours.
    EXPECT_EQ(Theme::hex(Field::accent), graphite);
    Theme::setCurrent(AppTheme::paper);
    const auto paper = Theme::hex(Field::accent);
    // After a theme switch, the accent changes, so values cached for the old theme are not reused.
    EXPECT_NE(paper, graphite);
    EXPECT_EQ(value(resolved(paper, Appearance::light)), 0xA0522Du);
}

TEST_F(ThemeTest, DisplayFontComesFromTheBundleFonts) {
    // The test skips when the bundle holds no display font to copy from.
    const fs::path font = fs::path(MORVANE_BUNDLE_DIR) / "Contents/Resources/Fonts/SpaceGrotesk_500Medium.ttf";
    if (!fs::exists(font)) GTEST_SKIP() << "the Space Grotesk font package is not installed";

    QTemporaryDir resources;
    ASSERT_TRUE(resources.isValid());
    const fs::path folder = resources.path().toStdString();
    // Keeps the variable's value so it can be restored before the checks; an unset variable is
    // kept as empty text.
    const std::string previous = std::getenv("MORVANE_RESOURCES") ? std::getenv("MORVANE_RESOURCES") : "";
    setenv("MORVANE_RESOURCES", folder.c_str(), 1);
    // The folder has no "Fonts" subfolder yet, so registration finds nothing.
    Theme::registerFonts();  // no "Fonts" folder: nothing happens
    // Registration lasts for the process; only a first run sees the fallback.
    if (!QFontDatabase::families().contains("Space Grotesk")) {
        EXPECT_EQ(Theme::display(14).family(), "Inter");
    }

    // Adds a real font with an upper-case extension next to a file that only pretends to be a
    // font; the checks below expect registration to accept the first and get past the second.
    fs::create_directories(folder / "Fonts");
    fs::copy_file(font, folder / "Fonts" / "SpaceGrotesk.TTF");
    std::ofstream(folder / "Fonts" / "broken.ttf") << "not a font";
    Theme::registerFonts();
    setenv("MORVANE_RESOURCES", previous.c_str(), 1);
    const auto display = Theme::display(20, QFont::DemiBold);
    EXPECT_EQ(display.family(), "Space Grotesk");
    // QFontInfo shows the family actually matched, not just the family asked for.
    EXPECT_EQ(QFontInfo(display).family(), "Space Grotesk");
    EXPECT_DOUBLE_EQ(display.pointSizeF(), 20);
    EXPECT_EQ(display.weight(), QFont::DemiBold);
}

}  // namespace

}  // namespace morvane
