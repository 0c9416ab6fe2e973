/*
 * Tests FanReader against a key table served through a recording SMC, checking the fan values it
 * reports, how bad or missing values fall back, how the count comes from "FNum" and which SMC
 * commands each read issues. The fixture fills KeyTableSMC with keys named "F" plus the fan index
 * plus a two-letter suffix, points the in-process SMC at the recorder, and opens an SMC whose
 * start-up calls are cleared so only the reader's traffic is recorded. Each test builds the table
 * first and creates the reader last.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Quellis/sensors/FanReader.h"
#include "tests/csmc/RecordingSMC.h"
#include "tests/quellis/KeyTableSMC.h"

namespace {

using T = KeyTableSMC;

class FanReaderTest : public testing::Test {
protected:
    // Routing is undone after each test because the recorder it points at is destroyed with the
    // fixture.
    void TearDown() override { iokit::useInProcess(nullptr, nullptr); }

    // Routing must be set before the SMC is made, or the SMC would not talk to the recorder; the
    // calls made while opening are then dropped.
    std::shared_ptr<SMC> open() {
        iokit::useInProcess(&recorder, nullptr);
        auto smc = std::make_shared<SMC>();
        recorder.calls.clear();
        return smc;
    }
    // Each fan gets four float keys: actual speed, minimum, maximum and target; the mode key is
    // left to each test.
    void addFan(int index, float actual, float minimum, float maximum, float target) {
        const auto prefix = "F" + std::to_string(index);
        table.add(prefix + "Ac", "flt ", T::flt(actual));
        table.add(prefix + "Mn", "flt ", T::flt(minimum));
        table.add(prefix + "Mx", "flt ", T::flt(maximum));
        table.add(prefix + "Tg", "flt ", T::flt(target));
    }

    KeyTableSMC table;
    // Declared after the table because members are built in declaration order and the recorder is
    // built from the table.
    RecordingSMC recorder{table};
};

TEST_F(FanReaderTest, ReadsEveryFanInIndexOrder) {
    table.add("FNum", "ui8 ", T::ui8(2));
    addFan(0, 2400.5f, 1200, 5779, 2400);
    table.add("F0Md", "ui8 ", T::ui8(1));
    addFan(1, 1300, 1200, 6100, 1250);
    table.add("F1Md", "ui8 ", T::ui8(0));
    FanReader reader(open());
    ASSERT_EQ(reader.count(), 2);
    // Fan 0's mode key of 1 makes it manual and fan 1's 0 leaves it automatic; the fraction in
    // 2400.5 comes through unchanged.
    EXPECT_EQ(reader.fans(),
              (std::vector<FanState>{{0, 2400.5, 1200, 5779, 2400, true}, {1, 1300, 1200, 6100, 1250, false}}));
}

TEST_F(FanReaderTest, UnreadableNegativeOrNonFiniteValuesReadAsZeroAndAutomatic) {
    table.add("FNum", "ui8 ", T::ui8(6));
    addFan(0, -5, 1200, 5000, 1200);           // a negative speed
    table.add("F0Md", "flt ", T::flt(0.5f));   // not yet manual
    addFan(1, NAN, INFINITY, -INFINITY, NAN);  // nothing finite
    table.add("F1Md", "flt ", T::flt(NAN));
    addFan(2, 1500, 1200, 5000, 1500);         // no mode key at all
    table.add("F3Ac", "ch8*", {'1', '2', 0});  // not a number
    table.add("F3Md", "ui8 ", T::ui8(7));
    addFan(4, 1500, 1200, 5000, 1500);
    table.add("F4Md", "flag", {1});  // a flag is not a number
    // Fan 5 has no keys at all.
    FanReader reader(open());
    const auto fans = reader.fans();
    ASSERT_EQ(fans.size(), 6u);
    // Only the negative speed is zeroed; the fan's other values are kept, and a mode of 0.5 does
    // not count as manual.
    EXPECT_EQ(fans[0], (FanState{0, 0, 1200, 5000, 1200, false}));
    EXPECT_EQ(fans[1], (FanState{1, 0, 0, 0, 0, false}));
    EXPECT_EQ(fans[2], (FanState{2, 1500, 1200, 5000, 1500, false}));
    // A string speed reads as 0, while a whole mode of 7 counts as manual.
    EXPECT_EQ(fans[3], (FanState{3, 0, 0, 0, 0, true}));
    EXPECT_FALSE(fans[4].manual);
    // A fan with no keys at all is still listed, because "FNum" said six.
    EXPECT_EQ(fans[5], (FanState{5, 0, 0, 0, 0, false}));
}

TEST_F(FanReaderTest, TheFanCountComesFromANumberInFNum) {
    struct Case {
        const char* type;
        std::vector<std::uint8_t> bytes;
        std::int64_t count;
    };
    // 2.9 truncates to 2; negative, NaN and string counts give 0; four billion as ui32 is capped
    // at 255.
    const Case cases[] = {
        {nullptr, {}, 0},                                    // no "FNum"
        {"ui8 ", T::ui8(3), 3},  {"flt ", T::flt(2.9f), 2},  // toward zero
        {"flt ", T::flt(-1), 0}, {"flt ", T::flt(NAN), 0},
        {"ch8*", {'2', 0}, 0},   {"ui32", T::ui32(4000000000u), 255},  // no machine counts its fans beyond one byte
    };
    for (const auto& c : cases) {
        table.keys.clear();
        if (c.type) table.add("FNum", c.type, c.bytes);
        FanReader reader(open());
        EXPECT_EQ(reader.count(), c.count) << (c.type ? c.type : "none");
        if (c.count == 0) {
            EXPECT_TRUE(reader.fans().empty());
        }
    }
}

TEST_F(FanReaderTest, KeyInformationIsAskedOnceButAgainAfterAFailedLookUp) {
    table.add("FNum", "ui8 ", T::ui8(1));
    addFan(0, 2000, 1200, 5000, 2000);  // and no "F0Md"
    FanReader reader(open());
    recorder.calls.clear();
    reader.fans();
    // The first read makes one look-up per key, including the absent "F0Md", then one read for
    // each of the four keys that exist.
    EXPECT_EQ(recorder.commands(), (std::vector<int>{9, 9, 9, 9, 9, 5, 5, 5, 5}));

    // Known keys cost one read each; the missing mode key is looked up again.
    recorder.calls.clear();
    reader.fans();
    EXPECT_EQ(recorder.commands(), (std::vector<int>{9, 5, 5, 5, 5}));

    // A failing read keeps what is known of the key.
    table.remove("F0Ac");
    // Removing the key makes the read fail and report 0.
    EXPECT_EQ(reader.fans()[0].rpm, 0);
    table.add("F0Ac", "flt ", T::flt(2100));
    recorder.calls.clear();
    EXPECT_EQ(reader.fans()[0].rpm, 2100);
    // The failed read did not cost the key its known information: only the still-absent mode key
    // is looked up again.
    EXPECT_EQ(recorder.commands(), (std::vector<int>{9, 5, 5, 5, 5}));

    // A mode key that appears later is read from then on, and kept.
    table.add("F0Md", "ui8 ", T::ui8(1));
    EXPECT_TRUE(reader.fans()[0].manual);
    recorder.calls.clear();
    EXPECT_TRUE(reader.fans()[0].manual);
    // Once found, the mode key joins the others: five reads and no look-ups.
    EXPECT_EQ(recorder.commands(), (std::vector<int>{5, 5, 5, 5, 5}));
}

TEST_F(FanReaderTest, AReadAsksOnlyForTheKeysItIsGiven) {
    table.add("FNum", "ui8 ", T::ui8(1));
    addFan(0, 2400, 1200, 5000, 2300);
    table.add("F0Md", "ui8 ", T::ui8(1));
    FanReader reader(open());
    // Reading once first means each case below counts only reads, with no look-ups mixed in.
    reader.fans();  // learns every key's information
    struct Case {
        const char* name;
        FanReader::Keys keys;
        FanState fan;
        std::vector<int> commands;
    };
    // Fields that are not asked for stay 0 or false; the range takes two reads, one each for
    // minimum and maximum, and default Keys reads all five.
    const Case cases[] = {
        {"speed", {.speed = true, .range = false, .target = false, .mode = false}, {0, 2400, 0, 0, 0, false}, {5}},
        {"range",
         {.speed = false, .range = true, .target = false, .mode = false},
         {0, 0, 1200, 5000, 0, false},
         {5, 5}},
        {"target", {.speed = false, .range = false, .target = true, .mode = false}, {0, 0, 0, 0, 2300, false}, {5}},
        {"mode", {.speed = false, .range = false, .target = false, .mode = true}, {0, 0, 0, 0, 0, true}, {5}},
        {"all", {}, {0, 2400, 1200, 5000, 2300, true}, {5, 5, 5, 5, 5}},
    };
    for (const Case& c : cases) {
        recorder.calls.clear();
        EXPECT_EQ(reader.fans(c.keys), std::vector<FanState>{c.fan}) << c.name;
        EXPECT_EQ(recorder.commands(), c.commands) << c.name;
    }
}

}  // namespace
