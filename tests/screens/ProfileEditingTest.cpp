/*
 * Tests the editor's pure helpers with no widgets. switchMode gives a new mode, or nothing when
 * the kind is already in force. rpmText turns a percent into text through the first fan's range.
 * sliderPercent rounds, addPoint and removePoint change a curve within limits, and markerCelsius
 * picks a half-degree marker. Only rpmText depends on the language.
 */
#include <gtest/gtest.h>

#include "MorvaneFanControl/screens/profiles/ProfileEditing.h"
#include "Quellis/l10n/L10n.h"

namespace morvane::editing {
namespace {

TEST(ProfileEditing, SwitchingInstallsTheModesDefault) {
    // Defaults per kind: fixed is 50 %, and curve is the hottest sensor, three points and a
    // hysteresis of 3.
    EXPECT_EQ(switchMode(ProfileMode::system(), Kind::fixed), ProfileMode::fixed(50));
    EXPECT_EQ(switchMode(ProfileMode::fixed(30), Kind::system), ProfileMode::system());
    const auto curve = switchMode(ProfileMode::fixed(30), Kind::curve);
    ASSERT_TRUE(curve && curve->fanCurve());
    EXPECT_EQ(curve->fanCurve()->sensor, SensorGroup::hottest);
    EXPECT_EQ(curve->fanCurve()->points, (std::vector<CurvePoint>{{55, 0}, {75, 50}, {90, 100}}));
    EXPECT_EQ(curve->fanCurve()->hysteresis, 3);
}

TEST(ProfileEditing, SwitchingToTheModeInForceChangesNothing) {
    // An empty result means nothing changes, whatever the details of the current mode.
    EXPECT_FALSE(switchMode(ProfileMode::fixed(30), Kind::fixed));
    EXPECT_FALSE(switchMode(ProfileMode::curve(FanCurve(SensorGroup::gpu, {{40, 10}}, 1)), Kind::curve));
    EXPECT_FALSE(switchMode(ProfileMode::system(), Kind::system));
}

TEST(ProfileEditing, RpmTextUsesTheFirstFansRangeClamped) {
    L10n::set("en");
    FanState first;
    first.minimum = 1200;
    first.maximum = 4800;
    FanState second;
    second.minimum = 0;
    second.maximum = 100;
    const std::vector<FanState> fans{first, second};
    // First fan 1200 to 4800: 50 % gives 1200 + 0.5 × 3600 = 3000. 120 % is clamped to 4800 and -5
    // % to 1200, while the percent itself is shown unclamped. The second fan's range is ignored,
    // and with no fans only the percent is shown.
    EXPECT_EQ(rpmText(50, fans), "50\u00A0% · 3000\u00A0rpm");
    EXPECT_EQ(rpmText(120, fans), "120\u00A0% · 4800\u00A0rpm");
    EXPECT_EQ(rpmText(-5, fans), "-5\u00A0% · 1200\u00A0rpm");
    EXPECT_EQ(rpmText(50, {}), "50\u00A0%");
}

TEST(ProfileEditing, SliderRoundsHalvesAwayFromZero) {
    EXPECT_EQ(sliderPercent(37.6), 38);
    EXPECT_EQ(sliderPercent(37.5), 38);
    EXPECT_EQ(sliderPercent(37.4), 37);
}

// Each step adds 8 °C and 10 %, capped at 110 °C and 100 %: (90, 100) gives (98, 100), (105, 95)
// gives (110, 100), and (50, 20) gives (58, 30). An empty curve starts at (68, 60).
TEST(ProfileEditing, AddPointStepsFromTheLastPointWithCaps) {
    struct Case {
        std::vector<CurvePoint> points;
        CurvePoint added;
    } cases[] = {
        {{}, {68, 60}},
        {{{55, 0}, {90, 100}}, {98, 100}},
        {{{105, 95}}, {110, 100}},
        {{{110, 100}}, {110, 100}},
        // Stored order rules, not temperature: the last element is the one stepped from.
        {{{80, 40}, {50, 20}}, {58, 30}},
    };
    for (const auto& c : cases) {
        FanCurve curve;
        curve.points = c.points;
        const FanCurve added = addPoint(curve);
        ASSERT_EQ(added.points.size(), c.points.size() + 1);
        EXPECT_EQ(added.points.back(), c.added);
        // The existing points stay in front, unchanged and in order.
        EXPECT_TRUE(std::equal(c.points.begin(), c.points.end(), added.points.begin()));
    }
}

TEST(ProfileEditing, PointButtonLimitsAndRemoveDropsTheLast) {
    FanCurve curve;
    // The check runs before each push, so n is the point count: adding is allowed up to 7 points,
    // which gives at most 8, and removing from 3, which leaves at least 2. The 9 points end at
    // (48, 80), so removing leaves (47, 70) last.
    for (int n = 0; n < 9; ++n) {
        EXPECT_EQ(canAddPoint(curve), n <= 7) << n;
        EXPECT_EQ(canRemovePoint(curve), n >= 3) << n;
        curve.points.push_back({40.0 + n, 10.0 * n});
    }
    const FanCurve shorter = removePoint(curve);
    ASSERT_EQ(shorter.points.size(), 8u);
    EXPECT_EQ(shorter.points.back(), (CurvePoint{47, 70}));
}

TEST(ProfileEditing, MarkerIsTheNearestHalfDegree) {
    // The first value wins when present, otherwise the second: 71.74 gives 71.5, 71.75 gives 72
    // and 64.3 gives 64.5; with neither value there is no marker.
    EXPECT_EQ(markerCelsius(71.74, 60), 71.5);
    EXPECT_EQ(markerCelsius(71.75, std::nullopt), 72);
    EXPECT_EQ(markerCelsius(std::nullopt, 64.3), 64.5);
    EXPECT_EQ(markerCelsius(std::nullopt, std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace morvane::editing
