/*
 * Checks the reading types: fan speed shares and names, sensor groups and labels, and thermal
 * snapshots that reduce readings to one value per group, each with a strict JSON round trip. Two
 * small builders make a fan or a reading from only the fields a case needs, with the rest at zero,
 * false, the SMC source or no number. Localized texts are compared through L10n itself, so the
 * expectations follow whichever table is loaded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Quellis/l10n/L10n.h"
#include "Quellis/readings/FanState.h"
#include "Quellis/readings/ThermalSnapshot.h"
#include "Quellis/support/IsoDate.h"

namespace {

// Index defaults to 0, target to 0 and manual to false, filled in the positional order index, rpm,
// minimum, maximum, target, manual.
FanState fan(double rpm, double minimum, double maximum, std::int64_t index = 0) {
    return FanState{index, rpm, minimum, maximum, 0, false};
}

SensorReading reading(std::string id, SensorGroup group, double celsius,
                      SensorReading::Source source = SensorReading::Source::smc,
                      std::optional<std::int64_t> number = std::nullopt) {
    return SensorReading{std::move(id), group, celsius, source, number};
}

TEST(FanState, PercentOfTheRange) {
    struct Case {
        double rpm, minimum, maximum, percent;
    };
    // percent maps rpm linearly onto minimum..maximum and clamps to 0..100, so (2000 − 1000) /
    // (3000 − 1000) gives 50. An empty or reversed range and a NaN speed give 0 rather than a
    // division by zero or a NaN.
    const Case cases[] = {
        {2000, 1000, 3000, 50}, {0, 0, 3000, 0},          // stopped, even with minimum 0
        {500, 1000, 3000, 0},   {3500, 1000, 3000, 100},  // below and above the range
        {2000, 2000, 2000, 0},  {2000, 3000, 1000, 0},    // empty and reversed ranges
        {NAN, 1000, 3000, 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(fan(c.rpm, c.minimum, c.maximum).percent(), c.percent)
            << c.rpm << " in " << c.minimum << "..." << c.maximum;
    }
}

TEST(FanState, RpmForPercentClampsAndRoundsHalfAwayFromZero) {
    // 1000 + 50 % of 1001 = 1500.5, which rounds away from zero to 1501; the next two lines clamp
    // the share to 0..100 before scaling.
    EXPECT_EQ(fan(0, 1000, 2001).rpmForPercent(50), 1501);
    EXPECT_EQ(fan(0, 1000, 3000).rpmForPercent(-5), 1000);
    EXPECT_EQ(fan(0, 1000, 3000).rpmForPercent(150), 3000);
    // With minimum equal to maximum, every share lands on that one speed.
    EXPECT_EQ(fan(0, 1800, 1800).rpmForPercent(70), 1800);
    // A share that is not a number cools rather than stops.
    EXPECT_EQ(fan(0, 1000, 3000).rpmForPercent(NAN), 3000);
}

TEST(FanState, NameDependsOnTheFanCount) {
    // One fan is the single fan. With two fans, index 0 is left and any other index is right. Any
    // other count, 0 included, gives numbered names counting from 1.
    EXPECT_EQ(fan(0, 0, 0, 0).name(1), L10n::text("fan.single"));
    EXPECT_EQ(fan(0, 0, 0, 0).name(2), L10n::text("fan.left"));
    EXPECT_EQ(fan(0, 0, 0, 1).name(2), L10n::text("fan.right"));
    EXPECT_EQ(fan(0, 0, 0, 5).name(2), L10n::text("fan.right"));
    EXPECT_EQ(fan(0, 0, 0, 0).name(0), L10n::text("fan.numbered", {{"n", 1}}));
    EXPECT_EQ(fan(0, 0, 0, 2).name(3), L10n::text("fan.numbered", {{"n", 3}}));
    // Index plus one exceeds INT64_MAX, so the expected number is given as text one past it: the
    // name must not wrap to a negative number.
    EXPECT_EQ(fan(0, 0, 0, INT64_MAX).name(3), L10n::text("fan.numbered", {{"n", "9223372036854775808"}}));
}

TEST(FanState, JsonRequiresEveryKeyWithItsType) {
    const FanState original{1, 2400.5, 1200, 5800, 2400, true};
    const Json json = original;
    EXPECT_EQ(json.get<FanState>(), original);
    // Each pass drops one key, and decoding has no defaults, so every missing key fails.
    for (const char* key : {"index", "rpm", "minimum", "maximum", "target", "manual"}) {
        Json missing = json;
        missing.erase(key);
        EXPECT_THROW(missing.get<FanState>(), DecodeError) << key;
    }
    Json wrong = json;
    // Types are strict: a bool is no number, 1.5 is no integer and 1 is no bool.
    wrong["rpm"] = true;
    EXPECT_THROW(wrong.get<FanState>(), DecodeError);
    wrong = json;
    wrong["index"] = 1.5;
    EXPECT_THROW(wrong.get<FanState>(), DecodeError);
    wrong = json;
    wrong["manual"] = 1;
    EXPECT_THROW(wrong.get<FanState>(), DecodeError);
}

TEST(FanState, NonFiniteNumbersAreNeverWrittenAsNull) {
    Json json;
    // JSON has no NaN or infinity, so encoding throws EncodeError instead of emitting null.
    EXPECT_THROW(json = fan(NAN, 0, 1), EncodeError);
    EXPECT_THROW(json = fan(0, 0, std::numeric_limits<double>::infinity()), EncodeError);
}

TEST(SensorGroup, CasesTextsAndTitles) {
    // The ids follow allCases order. from takes exact, case-sensitive ids only, so "CPU" is
    // rejected.
    ASSERT_EQ(SensorGroup::allCases.size(), 8u);
    const char* ids[] = {"hottest", "cpu", "gpu", "soc", "ssd", "battery", "wifi", "chassis"};
    for (std::size_t i = 0; i < 8; ++i) {
        const SensorGroup group = SensorGroup::allCases[i];
        EXPECT_EQ(group.id(), ids[i]);
        EXPECT_EQ(SensorGroup::from(ids[i]), group);
        EXPECT_EQ(group.title(), L10n::text("sensor." + std::string(ids[i])));
    }
    EXPECT_FALSE(SensorGroup::from("CPU"));
    // The SoC short title is fixed text, while battery's short title is its localized title.
    EXPECT_EQ(SensorGroup(SensorGroup::soc).shortTitle(), "SoC");
    EXPECT_EQ(SensorGroup(SensorGroup::battery).shortTitle(), L10n::text("sensor.battery"));
    EXPECT_TRUE(SensorGroup(SensorGroup::gpu).isDriving());
    EXPECT_FALSE(SensorGroup(SensorGroup::hottest).isDriving());
    EXPECT_FALSE(SensorGroup(SensorGroup::ssd).isDriving());
}

TEST(SensorReading, Labels) {
    using S = SensorReading::Source;
    struct Case {
        SensorReading reading;
        std::string label;
    };
    // A CPU label always carries a number, 1 when absent, while wifi shows none for 1 or no
    // number. A HID NAND name ending in "#k" shows "(k)" from its last such suffix even without a
    // number. A lowercase "nand" name falls back to the group's short title and number.
    const Case cases[] = {
        {reading("Tp01", SensorGroup::cpu, 50, S::smc, 3), "CPU 3"},
        {reading("Tp01", SensorGroup::cpu, 50, S::smc), "CPU 1"},
        {reading("TB0T", SensorGroup::battery, 30, S::smc, 2), L10n::text("sensor.battery") + " 2"},
        {reading("TW0P", SensorGroup::wifi, 40, S::smc, 2), L10n::text("sensor.wifi") + " 2"},
        {reading("TW0P", SensorGroup::wifi, 40, S::smc, 1), L10n::text("sensor.wifi")},
        {reading("TW0P", SensorGroup::wifi, 40, S::smc), L10n::text("sensor.wifi")},
        {reading("PMU tdie2", SensorGroup::soc, 60, S::hid, 2), "SoC 2"},
        {reading("NAND CH0 temp #3", SensorGroup::ssd, 35, S::hid, 3), L10n::text("sensor.nand") + " (3)"},
        {reading("NAND CH0 temp", SensorGroup::ssd, 35, S::hid, 1), L10n::text("sensor.nand")},
        {reading("NAND x #1 #2", SensorGroup::ssd, 35, S::hid), L10n::text("sensor.nand") + " (2)"},
        {reading("gas gauge battery", SensorGroup::battery, 31, S::hid, 1), L10n::text("sensor.batteryGauge")},
        {reading("nand lower", SensorGroup::ssd, 35, S::hid, 4), "SSD 4"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.reading.label(), c.label) << c.reading.id;
}

TEST(SensorReading, JsonLeavesOutAnAbsentNumber) {
    const auto plain = reading("TH0x", SensorGroup::ssd, 41.5);
    const Json json = plain;
    // An absent number is left out entirely rather than written as null, and decoding also reads a
    // null number as absent.
    EXPECT_FALSE(json.contains("number"));
    EXPECT_EQ(json.get<SensorReading>(), plain);

    const auto numbered = reading("PMU tdie1", SensorGroup::soc, 60, SensorReading::Source::hid, 1);
    EXPECT_EQ(Json(numbered).get<SensorReading>(), numbered);
    EXPECT_EQ(Json(numbered)["source"], "hid");

    Json unknown = json;
    // Unknown group or source names fail instead of mapping to a default.
    unknown["group"] = "hottestt";
    EXPECT_THROW(unknown.get<SensorReading>(), DecodeError);
    unknown = json;
    unknown["source"] = "ir";
    EXPECT_THROW(unknown.get<SensorReading>(), DecodeError);
    Json nullNumber = json;
    nullNumber["number"] = nullptr;
    EXPECT_EQ(nullNumber.get<SensorReading>().number, std::nullopt);
}

TEST(ThermalSnapshot, GroupValuesAndHottest) {
    ThermalSnapshot empty;
    // value is the largest finite reading of a group and is absent when the group has none.
    for (const auto group : SensorGroup::allCases) EXPECT_FALSE(empty.value(group));
    EXPECT_TRUE(empty.groups().empty());

    ThermalSnapshot ssdOnly{{reading("TH0a", SensorGroup::ssd, 90)}, {}};
    // SSD readings don't feed hottest, so a snapshot with only them has no hottest value and
    // groups() leaves hottest out.
    EXPECT_FALSE(ssdOnly.value(SensorGroup::hottest));
    EXPECT_EQ(ssdOnly.groups(), std::vector<SensorGroup>{SensorGroup::ssd});

    ThermalSnapshot mixed{{reading("Tp01", SensorGroup::cpu, 61), reading("Tg0a", SensorGroup::gpu, 66),
                           reading("Tp02", SensorGroup::cpu, 64), reading("TB0T", SensorGroup::battery, 99),
                           reading("broken", SensorGroup::cpu, NAN)},
                          {}};
    // The NaN reading is skipped, so cpu is max(61, 64) = 64. hottest is max(61, 66, 64) = 66
    // because battery's 99 is not counted. groups() lists the groups that have a value, in
    // allCases order.
    EXPECT_EQ(mixed.value(SensorGroup::cpu), 64);
    EXPECT_EQ(mixed.value(SensorGroup::hottest), 66);  // the battery never counts
    EXPECT_EQ(mixed.groups(), (std::vector<SensorGroup>{SensorGroup::hottest, SensorGroup::cpu, SensorGroup::gpu,
                                                        SensorGroup::battery}));
}

TEST(ThermalSnapshot, JsonRoundTripWithIsoDate) {
    const auto date = IsoDate::parse("2026-03-01T12:00:05Z").value();
    const ThermalSnapshot snapshot{{reading("Tp01", SensorGroup::cpu, 61, SensorReading::Source::smc, 1)}, date};
    const Json json = snapshot;
    // The date is written as ISO text with a Z suffix and is required when decoding.
    EXPECT_EQ(json["date"], "2026-03-01T12:00:05Z");
    EXPECT_EQ(json.get<ThermalSnapshot>(), snapshot);
    Json noDate = json;
    noDate.erase("date");
    EXPECT_THROW(noDate.get<ThermalSnapshot>(), DecodeError);
}

}  // namespace
