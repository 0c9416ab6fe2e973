/*
 * Tests the fan curve, profile and built-in profile models together with their JSON coding.
 * FanCurve::percent interpolates between points ordered by temperature and gives nothing below the
 * first point. Above the last point it holds the last percent, and the stored order never changes
 * its answer. The constructor sorts points stably, while decoded or hand-set points keep their
 * given order. Profiles choose symbols and display names, format summaries through L10n, and
 * encode as objects whose mode has exactly one case key.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Quellis/l10n/L10n.h"
#include "Quellis/profiles/BuiltInProfiles.h"

namespace {

// Goes through the constructor, which sorts the points. It uses the hottest sensor and a default
// hysteresis of 4.
FanCurve curve(std::vector<CurvePoint> points, double hysteresis = 4) {
    return FanCurve(SensorGroup::hottest, std::move(points), hysteresis);
}

// A curve holding the points exactly as given, as a decoded file may.
FanCurve stored(std::vector<CurvePoint> points) {
    // Assigns points after default construction, so the constructor's sort is bypassed.
    FanCurve result;
    result.points = std::move(points);
    return result;
}

Profile custom(ProfileMode mode, std::string id = "5f0c8a2e-0000-4000-8000-000000000001") {
    // The final false marks the profile as custom rather than built in. The id is a fixed
    // UUID-shaped text unless a test passes its own.
    return Profile{std::move(id), "Mine", std::move(mode), false};
}

TEST(FanCurve, InterpolatesBetweenSortedPoints) {
    const auto balanced = curve({{75, 0}, {85, 35}, {92, 70}, {98, 100}});
    const auto onePoint = curve({{60, 40}});
    const auto equal = curve({{50, 10}, {60, 20}, {60, 80}, {70, 100}});
    const auto narrow = curve({{60, 20}, {60.0005, 80}});
    struct Case {
        const FanCurve* curve;
        double x;
        std::optional<double> percent;
    };
    // The balanced curve rises 35 points over 10 °C between 75 and 85, so 80 gives 0 + 35 × 5 / 10
    // = 17.5. 90 lies between 85 and 92, giving 35 + 35 × 5 / 7 = 60. On the equal curve, 59.999
    // gives 10 + 10 × 9.999 / 10 = 19.999, and 65 gives 80 + 20 × 5 / 10 = 90.
    const Case cases[] = {
        {&balanced, 74.9, std::nullopt},
        {&balanced, 75, 0},
        {&balanced, 80, 17.5},
        {&balanced, 85, 35},
        {&balanced, 90, 60},
        {&balanced, 98, 100},
        {&balanced, 120, 100},
        {&balanced, NAN, std::nullopt},
        {&onePoint, 59.9, std::nullopt},
        {&onePoint, 60, 40},
        {&onePoint, 90, 40},
        {&equal, 59.999, 19.999},
        {&equal, 60, 80},
        {&equal, 65, 90},        // the later equal point starts the next segment
        {&narrow, 60.0002, 32},  // a segment narrower than 0.001 °C divides by 0.001
    };
    // The narrow case gives 20 + 60 × 0.0002 / 0.001 = 32. NaN yields no value, like a temperature
    // below the first point.
    for (const auto& c : cases) {
        const auto got = c.curve->percent(c.x);
        // The ASSERT stops on a presence mismatch, so the dereference below never reads an empty
        // optional.
        ASSERT_EQ(got.has_value(), c.percent.has_value()) << c.x;
        if (got) {
            EXPECT_NEAR(*got, *c.percent, 1e-6) << c.x;
        }
    }
}

TEST(FanCurve, StoredOrderNeverChangesTheResult) {
    const auto sorted = curve({{75, 0}, {85, 35}, {92, 70}, {98, 100}});
    const auto shuffled = stored({{92, 70}, {75, 0}, {98, 100}, {85, 35}});
    // Steps of 0.25 are exact in binary, so the sweep reaches 100 exactly and the results can be
    // compared with EXPECT_EQ.
    for (double x = 70; x <= 100; x += 0.25) EXPECT_EQ(shuffled.percent(x), sorted.percent(x)) << x;
    EXPECT_EQ(shuffled.points.front(), (CurvePoint{92, 70}));  // percent(at:) leaves the stored order alone
}

TEST(FanCurve, InitializerSortsStablyAndEmptyCurvesGiveNothing) {
    const auto c = curve({{60, 80}, {50, 10}, {60, 20}});
    // The stable sort keeps the two 60 °C points in their given order, 80 before 20.
    EXPECT_EQ(c.points, (std::vector<CurvePoint>{{50, 10}, {60, 80}, {60, 20}}));
    const FanCurve empty;
    // A default curve has no points, so every temperature, however extreme, yields nothing.
    for (double x : {-1e9, 0.0, 75.0, 1e9}) EXPECT_FALSE(empty.percent(x));
}

TEST(FanCurve, PointsWithoutAFiniteTemperatureAreSkipped) {
    // With the NaN and negative-infinity points skipped, only 60→20 and 70→40 remain. 59 is below
    // the first point, 65 gives 30, and 80 holds at 40.
    const auto c = stored({{NAN, 90}, {60, 20}, {-INFINITY, 50}, {70, 40}});
    EXPECT_FALSE(c.percent(59));
    EXPECT_DOUBLE_EQ(*c.percent(65), 30);
    EXPECT_DOUBLE_EQ(*c.percent(80), 40);
}

TEST(Profile, SymbolGoesByIdFirstThenByMode) {
    struct Case {
        Profile profile;
        std::string_view symbol;
    };
    // The ids "cool" and "max" pick their symbol whatever the mode or built-in flag. Other custom
    // profiles fall back to a symbol per mode, and a system mode shares the system profile's
    // symbol.
    const Case cases[] = {
        {custom(ProfileMode::fixed(20), "cool"), "snowflake"},  // any profile whose id is "cool"
        {custom(ProfileMode::system(), "max"), "tornado"},
        {BuiltInProfiles::system(), "apple.logo"},
        {BuiltInProfiles::balanced(), "dial.medium"},
        {BuiltInProfiles::performance(), "bolt"},
        {custom(ProfileMode::fixed(20)), "slider.horizontal.3"},
        {custom(ProfileMode::curve(curve({{60, 0}}))), "point.topleft.down.to.point.bottomright.curvepath"},
        {custom(ProfileMode::system()), "apple.logo"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.profile.symbol(), c.symbol) << c.profile.id;
}

TEST(Profile, SummaryPassesRoundedPercentAndTruncatedTemperature) {
    struct Case {
        ProfileMode mode;
        std::string summary;
    };
    // Fixed percents round half away from zero, so 54.5 gives 55 and -0.5 gives -1, while curve
    // temperatures are truncated.
    const Case cases[] = {
        {ProfileMode::fixed(54.5), L10n::text("summary.fixed", {{"percent", 55}})},
        {ProfileMode::fixed(54.4), L10n::text("summary.fixed", {{"percent", 54}})},
        {ProfileMode::fixed(-0.5), L10n::text("summary.fixed", {{"percent", -1}})},
        // The first point as stored, truncated toward zero.
        {ProfileMode::curve(stored({{67.9, 10}, {50, 0}})), L10n::text("summary.curve", {{"temp", 67}})},
        {ProfileMode::curve(stored({})), L10n::text("summary.curveEmpty")},
        {ProfileMode::system(), L10n::text("summary.system")},
        // Values no integer can hold are shown as they stand instead of being converted.
        {ProfileMode::fixed(1e300), L10n::text("summary.fixed", {{"percent", 1e300}})},
        {ProfileMode::curve(stored({{INFINITY, 0}})), L10n::text("summary.curve", {{"temp", INFINITY}})},
    };
    for (const auto& c : cases) EXPECT_EQ(custom(c.mode).summary(), c.summary);
    // Confirms the summary text really shows the number; otherwise the rounding cases above could
    // pass with identical texts.
    EXPECT_NE(L10n::text("summary.fixed", {{"percent", 55}}), L10n::text("summary.fixed", {{"percent", 54}}));
}

TEST(Profile, DisplayNameIsLocalizedForBuiltInsOnly) {
    for (const auto& profile : BuiltInProfiles::all()) {
        EXPECT_EQ(profile.displayName(), L10n::text("profile." + profile.id));
        // Comparing against the raw key catches a lookup that returns the key text unchanged.
        EXPECT_NE(profile.displayName(), "profile." + profile.id) << "no English text for " << profile.id;
    }
    // A custom profile keeps its own name even when its id is a built-in one.
    EXPECT_EQ(custom(ProfileMode::system(), "balanced").displayName(), "Mine");
}

TEST(BuiltInProfiles, TheFiveInOrder) {
    const auto& all = BuiltInProfiles::all();
    std::vector<std::string> ids;
    for (const auto& profile : all) {
        ids.push_back(profile.id);
        EXPECT_TRUE(profile.builtIn);
        // The sensor is checked only for modes that return a fan curve.
        if (const auto* c = profile.mode.fanCurve()) {
            EXPECT_EQ(c->sensor, SensorGroup::hottest);
        }
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"system", "balanced", "cool", "performance", "max"}));
    EXPECT_EQ(BuiltInProfiles::balanced().mode, ProfileMode::curve(curve({{75, 0}, {85, 35}, {92, 70}, {98, 100}}, 4)));
    EXPECT_EQ(BuiltInProfiles::cool().mode, ProfileMode::curve(curve({{60, 10}, {70, 40}, {80, 75}, {88, 100}}, 3)));
    EXPECT_EQ(BuiltInProfiles::performance().mode,
              ProfileMode::curve(curve({{55, 20}, {68, 55}, {78, 85}, {85, 100}}, 3)));
    EXPECT_EQ(BuiltInProfiles::max().mode, ProfileMode::fixed(100));
    EXPECT_EQ(BuiltInProfiles::max().name, "Maximum");
}

TEST(BuiltInProfiles, MigrateMapsOnlyLegacyIds) {
    // Only lowercase "quiet" is mapped. The match is case-sensitive, and unknown or empty ids pass
    // through unchanged.
    EXPECT_EQ(BuiltInProfiles::migrate("quiet"), "balanced");
    EXPECT_EQ(BuiltInProfiles::migrate("balanced"), "balanced");
    EXPECT_EQ(BuiltInProfiles::migrate("Quiet"), "Quiet");
    EXPECT_EQ(BuiltInProfiles::migrate(""), "");
}

TEST(ProfileJson, ModeHasOneKeyNamingTheCase) {
    EXPECT_EQ(Json(ProfileMode::system()).dump(), R"({"system":{}})");
    EXPECT_EQ(Json(ProfileMode::fixed(100)).dump(), R"({"fixed":{"percent":100.0}})");
    // Curve payloads sit under an "_0" key. Numbers are written with a decimal point, and keys
    // come out in sorted order.
    EXPECT_EQ(Json(ProfileMode::curve(curve({{75, 0}}, 4))).dump(),
              R"({"curve":{"_0":{"hysteresis":4.0,"points":[{"celsius":75.0,"percent":0.0}],"sensor":"hottest"}}})");
}

TEST(ProfileJson, ModeDecodingCountsOnlyCaseKeys) {
    // Unknown keys such as "note" are not counted, so exactly one case key must remain.
    EXPECT_EQ(decodeProfileMode(Json::parse(R"({"system":{},"note":1})")), ProfileMode::system());
    EXPECT_EQ(decodeProfileMode(Json::parse(R"({"fixed":{"percent":5}})")), ProfileMode::fixed(5));
    for (const char* text : {R"({})", R"({"system":{},"fixed":{"percent":5}})", R"({"note":1})"}) {
        try {
            decodeProfileMode(Json::parse(text));
            ADD_FAILURE() << text;
        } catch (const DecodeError& error) {
            EXPECT_STREQ(error.what(), "Invalid number of keys found, expected one.") << text;
        }
    }
    // Each text has a bad shape or payload. The cases are a non-object, a null or boolean case
    // value, a missing or non-number percent, an empty curve, a missing hysteresis, a sensor in
    // the wrong case, and a point with a wrong or missing field.
    for (const char* text :
         {R"([])", R"({"system":null})", R"({"system":true})", R"({"fixed":{}})", R"({"fixed":{"percent":true}})",
          R"({"fixed":{"percent":"5"}})", R"({"curve":{}})", R"({"curve":{"_0":{"sensor":"cpu","points":[]}}})",
          R"({"curve":{"_0":{"sensor":"CPU","points":[],"hysteresis":3}}})",
          R"({"curve":{"_0":{"sensor":"cpu","points":[{"celsius":true,"percent":1}],"hysteresis":3}}})",
          R"({"curve":{"_0":{"sensor":"cpu","points":[{"celsius":50}],"hysteresis":3}}})"}) {
        EXPECT_THROW(decodeProfileMode(Json::parse(text)), DecodeError) << text;
    }
}

TEST(ProfileJson, DecodedPointsKeepTheFileOrder) {
    const auto mode = decodeProfileMode(Json::parse(
        R"({"curve":{"_0":{"sensor":"gpu","points":[{"celsius":80,"percent":50},{"celsius":60,"percent":10}],"hysteresis":2}}})"));
    ASSERT_NE(mode.fanCurve(), nullptr);
    EXPECT_EQ(mode.fanCurve()->sensor, SensorGroup::gpu);
    // Decoding keeps the file's point order.
    EXPECT_EQ(mode.fanCurve()->points, (std::vector<CurvePoint>{{80, 50}, {60, 10}}));
}

TEST(ProfileJson, ProfilesRoundTripAndRequireEveryKey) {
    for (const auto& profile : BuiltInProfiles::all()) EXPECT_EQ(Json(profile).get<Profile>(), profile) << profile.id;
    const Json json = BuiltInProfiles::cool();
    for (const char* key : {"id", "name", "mode", "builtIn"}) {
        Json missing = json;
        // Each required key is removed in turn from a fresh copy of the encoded profile.
        missing.erase(key);
        EXPECT_THROW(missing.get<Profile>(), DecodeError) << key;
    }
    Json wrong = json;
    wrong["builtIn"] = 1;
    EXPECT_THROW(wrong.get<Profile>(), DecodeError);
    wrong = json;
    wrong["id"] = 7;
    EXPECT_THROW(wrong.get<Profile>(), DecodeError);
}

TEST(ProfileJson, NonFiniteNumbersAreNeverWrittenAsNull) {
    Json json;
    // The conversion to Json runs inside EXPECT_THROW. The three cases put a non-finite value in a
    // fixed percent, a curve point's percent and a hysteresis.
    EXPECT_THROW(json = custom(ProfileMode::fixed(NAN)), EncodeError);
    EXPECT_THROW(json = custom(ProfileMode::curve(curve({{60, INFINITY}}))), EncodeError);
    EXPECT_THROW(json = custom(ProfileMode::curve(curve({{60, 0}}, NAN))), EncodeError);
}

}  // namespace
