/*
 * Checks SensorReader: which SMC keys it discovers, how readings are grouped, numbered and
 * filtered by temperature window, how HID sensors are named, and when the HID list is reused. The
 * fixture fills a KeyTableSMC behind a RecordingSMC that logs calls, feeds HID sensors from a
 * vector and drives a manual clock. Keys must be added before make(), which writes the final key
 * count into #KEY and installs the in-process SMC.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "Quellis/sensors/SensorReader.h"
#include "tests/csmc/RecordingSMC.h"
#include "tests/quellis/KeyTableSMC.h"
#include "tests/support/ManualClock.h"

namespace {

using T = KeyTableSMC;
using Source = SensorReading::Source;
using namespace std::chrono_literals;

// Encodes ioft the way the decoder reads it: value × 65536, truncated and written as eight
// little-endian bytes.
std::vector<std::uint8_t> ioft(double value) {
    const auto raw = static_cast<std::uint64_t>(value * 65536);
    std::vector<std::uint8_t> bytes(8);
    for (int i = 0; i < 8; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(raw >> (8 * i));
    return bytes;
}

// An SMC table, HID sensors and both clocks, all in the test's hands.
class SensorReaderTest : public testing::Test {
protected:
    // #KEY goes in first so it sits at index 0; make() fills in its count.
    void SetUp() override { table.add("#KEY", "ui32", T::ui32(0)); }
    void TearDown() override { iokit::useInProcess(nullptr, nullptr); }

    SensorReader make() {
        // The count is taken here, so the SMC lists only the keys present at this moment.
        table.keys.front().bytes = T::ui32(static_cast<std::uint32_t>(table.keys.size()));
        iokit::useInProcess(&recorder, nullptr);
        auto smc = std::make_shared<SMC>();
        SensorReader::Sources sources{
            [this](std::int32_t max) {
                ++hidReads;
                EXPECT_EQ(max, 256);
                return hid;
            },
            &clock,
        };
        return SensorReader(std::move(smc), std::move(sources));
    }
    void temperature(const std::string& key, float celsius, const char* type = "flt ") {
        table.add(key, type, T::flt(celsius));
    }

    KeyTableSMC table;
    RecordingSMC recorder{table};
    std::vector<HIDSensor> hid;
    int hidReads = 0;
    testsupport::ManualClock clock{Date{} + 1'800'000'000s};
};

std::vector<std::string> ids(const ThermalSnapshot& snapshot) {
    std::vector<std::string> result;
    for (const auto& reading : snapshot.readings) result.push_back(reading.id);
    return result;
}

TEST_F(SensorReaderTest, KeepsTheTemperatureKeysOfTheRuleTableInIndexOrder) {
    temperature("F0Ac", 50);  // not a temperature key
    temperature("Tp09", 50);
    table.add("Tp0x", "sp78", {50, 0});  // a cpu key, but of a type no rule reads
    temperature("TH0x", 40);
    temperature("TH1a", 40);
    temperature("TaLP", 30);
    temperature("Ts0P", 30);
    temperature("Tg05", 60);
    temperature("TB1T", 30);
    table.add("TW0P", "ioft", ioft(45.5));
    table.add("TeXY", "ui8 ", T::ui8(50));
    auto reader = make();
    // Six of the eleven keys are discovered. F0Ac is no temperature key, Tp0x has a type no rule
    // reads, and the others match no rule.
    EXPECT_EQ(reader.discoveredKeys(), 6);
    const auto snapshot = reader.read();
    ASSERT_EQ(ids(snapshot), (std::vector<std::string>{"Tp09", "TH0x", "TaLP", "Tg05", "TB1T", "TW0P"}));
    const SensorGroup groups[] = {SensorGroup::cpu, SensorGroup::ssd,     SensorGroup::chassis,
                                  SensorGroup::gpu, SensorGroup::battery, SensorGroup::wifi};
    for (std::size_t i = 0; i < snapshot.readings.size(); ++i) {
        EXPECT_EQ(snapshot.readings[i].group, groups[i]) << snapshot.readings[i].id;
        EXPECT_EQ(snapshot.readings[i].source, Source::smc);
        // Each group has one key here, so every number is 1.
        EXPECT_EQ(snapshot.readings[i].number, 1);
    }
    // The wifi ioft value comes back as 45.5, and the snapshot is stamped with the wall clock.
    EXPECT_EQ(snapshot.readings.back().celsius, 45.5);
    EXPECT_EQ(snapshot.date, clock.now());
}

TEST_F(SensorReaderTest, NumbersFollowTheKeyTextWithinEachGroup) {
    temperature("Tp0f", 50);
    temperature("Tg0b", 50);
    temperature("Tp01", 50);
    temperature("Te05", 50);
    temperature("Tg0a", 50);
    auto reader = make();
    const auto snapshot = reader.read();
    ASSERT_EQ(ids(snapshot), (std::vector<std::string>{"Tp0f", "Tg0b", "Tp01", "Te05", "Tg0a"}));
    // Numbers come from sorting key text within a group, while readings stay in index order.
    // Within cpu, Te05 < Tp01 < Tp0f gives 1, 2, 3; within gpu, Tg0a < Tg0b gives 1, 2.
    const std::int64_t numbers[] = {3, 2, 2, 1, 1};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(snapshot.readings[i].number, numbers[i]) << snapshot.readings[i].id;
}

TEST_F(SensorReaderTest, ValuesOutsideTheirGroupsWindowAreLeftOut) {
    struct Case {
        const char* key;
        float celsius;
        bool kept;
    };
    // Window bounds are inclusive. cpu keeps 20 through 115. ssd keeps 10 but drops 100.5, battery
    // drops 80.5, wifi drops 9.5 but keeps 110, and chassis keeps 80. NaN and the infinities are
    // dropped.
    const Case cases[] = {
        {"Tp00", 20.0f, true},   {"Tp01", 115.0f, true},    {"Tp02", 19.99f, false},    {"Tp03", 115.01f, false},
        {"Tp04", NAN, false},    {"Tp05", INFINITY, false}, {"Tp06", -INFINITY, false}, {"TH00", 10.0f, true},
        {"TH01", 100.5f, false}, {"TB00", 5.0f, true},      {"TB01", 80.5f, false},     {"TW00", 110.0f, true},
        {"TW01", 9.5f, false},   {"TaL0", 80.0f, true},     {"TaL1", 80.5f, false},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        temperature(c.key, c.celsius);
        if (c.kept) expected.push_back(c.key);
    }
    auto reader = make();
    // Discovery counts all fifteen keys, because the windows are applied at each read, not at
    // discovery.
    EXPECT_EQ(reader.discoveredKeys(), static_cast<std::int64_t>(std::size(cases)));
    EXPECT_EQ(ids(reader.read()), expected);
}

TEST_F(SensorReaderTest, AReadCostsOneSMCCallPerKeptKey) {
    temperature("Tp01", 50);
    temperature("Tg01", 50);
    temperature("TH0a", 50);
    auto reader = make();
    recorder.calls.clear();
    reader.read();
    // Each kept key costs one recorded command of the same code, with no repeated info lookups.
    EXPECT_EQ(recorder.commands(), (std::vector<int>{5, 5, 5}));

    // A key that fails to read is left out of that snapshot only.
    table.remove("Tg01");
    // A key that fails is skipped for that read only; the reader keeps it and reads it again once
    // it returns.
    EXPECT_EQ(ids(reader.read()), (std::vector<std::string>{"Tp01", "TH0a"}));
    temperature("Tg01", 51);
    EXPECT_EQ(ids(reader.read()), (std::vector<std::string>{"Tp01", "Tg01", "TH0a"}));
}

TEST_F(SensorReaderTest, AnSMCWhoseKeysCannotBeListedGivesOnlyHIDReadings) {
    temperature("Tp01", 50);
    hid = {{"PMU tdie1", 50}};
    // The reader is built by hand here because make() would write #KEY back.
    iokit::useInProcess(&recorder, nullptr);
    table.remove("#KEY");
    SensorReader::Sources sources{[this](std::int32_t) { return hid; }, &clock};
    SensorReader reader(std::make_shared<SMC>(), std::move(sources));
    EXPECT_EQ(reader.discoveredKeys(), 0);
    // Discovery yields zero keys instead of failing, and the HID source still contributes its
    // readings.
    EXPECT_EQ(ids(reader.read()), std::vector<std::string>{"PMU tdie1"});
}

TEST_F(SensorReaderTest, HIDSensorsAreClassifiedByNameWithinTheirWindows) {
    hid = {
        {"PMU tdie10", 14.9},
        {"PMU tdie10", 15.0},  // the first is below the soc window
        {"PMU TDIE1", 50},
        {"nand0", 40},  // case matters
        {"gas gauge battery", 80.0},
        {"gas gauge battery", 80.01},
        {"NAND CH0 temp", 40},
        {"NAND CH0 temp", NAN},
        {"NAND CH0 temp", 41},
        {"NAND CH0 temp", 42},
        {"PMU tdie99999999999999999999", 50},  // its numerals are no 64-bit number
        {"PMU tdie", 50},
        {"SOC MTR Temp Sensor0", 50},
        {"", 50},
    };
    auto reader = make();
    const auto readings = reader.read().readings;
    // Prefixes match case-sensitively. Out-of-window and NaN values are dropped before naming, so
    // they take no suffix, and a repeated name gets " #2", " #3" in order of arrival. The digits
    // after "PMU tdie" become the number unless they are missing or overflow 64 bits. The "PMU
    // tdie10" reading at 14.9 is below the soc floor of 15.
    const std::vector<SensorReading> expected{
        {"PMU tdie10", SensorGroup::soc, 15.0, Source::hid, 10},
        {"gas gauge battery", SensorGroup::battery, 80.0, Source::hid, std::nullopt},
        {"NAND CH0 temp", SensorGroup::ssd, 40, Source::hid, 0},
        {"NAND CH0 temp #2", SensorGroup::ssd, 41, Source::hid, 0},
        {"NAND CH0 temp #3", SensorGroup::ssd, 42, Source::hid, 0},
        {"PMU tdie99999999999999999999", SensorGroup::soc, 50, Source::hid, std::nullopt},
        {"PMU tdie", SensorGroup::soc, 50, Source::hid, std::nullopt},
    };
    EXPECT_EQ(readings, expected);
}

TEST_F(SensorReaderTest, SMCReadingsComeBeforeHIDReadings) {
    temperature("Tp01", 50);
    hid = {{"PMU tdie1", 50}};
    auto reader = make();
    // SMC readings come first, regardless of what the HID list holds.
    EXPECT_EQ(ids(reader.read()), (std::vector<std::string>{"Tp01", "PMU tdie1"}));
}

TEST_F(SensorReaderTest, TheHIDListIsReusedWhileYoungerThanItsMaximumAge) {
    hid = {{"PMU tdie1", 50}};
    auto reader = make();
    EXPECT_EQ(reader.hidMaxAge(), 0);
    reader.read();
    reader.read();
    // With the default maximum age of 0, every read fetches the HID list again.
    EXPECT_EQ(hidReads, 2);  // no reuse at 0

    reader.setHidMaxAge(2.5);
    hid = {{"PMU tdie1", 60}};
    clock.advance(1s);
    EXPECT_EQ(reader.read().readings[0].celsius, 50);  // the list read above, 1 s old
    EXPECT_EQ(hidReads, 2);
    clock.advance(1500ms);  // 2.5 s old
    // At exactly 2.5 s the list counts as expired, so reuse needs an age strictly below the
    // maximum.
    EXPECT_EQ(reader.read().readings[0].celsius, 60);
    EXPECT_EQ(hidReads, 3);
    // Only the monotonic clock counts: a wall clock set forward or back changes nothing.
    clock.set(clock.now() + 3600s);
    // The date follows the wall clock, while the list's age grows by 0 s here and by 2 s below,
    // both still under 2.5.
    EXPECT_EQ(reader.read().date, clock.now());
    EXPECT_EQ(hidReads, 3);
    clock.set(clock.now() - 7200s);
    clock.advance(2s);
    EXPECT_EQ(reader.read().date, clock.now());
    EXPECT_EQ(hidReads, 3);
}

}  // namespace
