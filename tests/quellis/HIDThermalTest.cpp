/*
 * Tests HIDThermal::read and the live SensorReader source against FakeHID, installed as the
 * in-process HID backend for every test. Each test fills the fake's list, calls fetchListOf before
 * reading, and then checks the sensors returned and the services the fake was asked for.
 */
#include <gtest/gtest.h>

#include "Quellis/sensors/HIDThermal.h"
#include "Quellis/sensors/SensorReader.h"
#include "tests/csmc/FakeHID.h"

namespace {

class HIDThermalTest : public testing::Test {
protected:
    void SetUp() override { iokit::useInProcess(nullptr, &hid); }
    // Routing is cleared because the fake dies with the fixture.
    void TearDown() override { iokit::useInProcess(nullptr, nullptr); }

    FakeHID hid;
};

TEST_F(HIDThermalTest, ReadsNamesAndTemperaturesOfServicesWithAnEvent) {
    // A service with no temperature is dropped, and one with no name is kept with an empty name.
    hid.list = {{"PMU tdie1", 48.25}, {"PMU tdie2", std::nullopt}, {std::nullopt, 30}, {"NAND CH0 temp", 36}};
    ASSERT_TRUE(fetchListOf(hid));
    EXPECT_EQ(HIDThermal::read(256), (std::vector<HIDSensor>{{"PMU tdie1", 48.25}, {"", 30}, {"NAND CH0 temp", 36}}));
    // The argument caps how many sensors come back, and zero or a negative cap gives none.
    EXPECT_EQ(HIDThermal::read(2), (std::vector<HIDSensor>{{"PMU tdie1", 48.25}, {"", 30}}));
    EXPECT_TRUE(HIDThermal::read(0).empty());
    EXPECT_TRUE(HIDThermal::read(-1).empty());
}

TEST_F(HIDThermalTest, ANameThatIsNoValidUTF8IsRepaired) {
    // Names go on into JSON, which takes only valid UTF-8.
    hid.list = {{"NAND \xFF temp", 36}};
    ASSERT_TRUE(fetchListOf(hid));
    const auto sensors = HIDThermal::read(4);
    ASSERT_EQ(sensors.size(), 1u);
    // The lone invalid byte becomes the UTF-8 encoding of the replacement character, with the rest
    // of the name untouched.
    EXPECT_EQ(sensors[0].name, "NAND \xEF\xBF\xBD temp");
    EXPECT_NO_THROW(Json(sensors[0]).dump());
}

TEST_F(HIDThermalTest, TheReadersLiveSourceAsksOnlyTheSensorsItsRulesTake) {
    // Sensors no rule takes never reach a snapshot: they are not asked at all.
    hid.list = {{"PMU tdie1", 48},
                {"PMU tcal", 52},
                {"NAND CH0 temp", 36},
                {std::nullopt, 30},
                {"pACC MTR Temp Sensor0", 45},
                {"gas gauge battery", 30},
                {"PMU tdie2", std::nullopt}};
    ASSERT_TRUE(fetchListOf(hid));
    hid.asked.clear();
    const auto live = SensorReader::Sources::live();
    EXPECT_EQ(live.hid(SensorReader::hidSlots),
              (std::vector<HIDSensor>{{"PMU tdie1", 48}, {"NAND CH0 temp", 36}, {"gas gauge battery", 30}}));
    // Four services are asked but only three sensors return: one of the asked services yields no
    // temperature and drops out.
    EXPECT_EQ(hid.asked, (std::vector<iokit::HIDService>{100, 102, 105, 106}));

    // A source short of slots asks no more services than it can fill.
    hid.asked.clear();
    EXPECT_EQ(live.hid(2), (std::vector<HIDSensor>{{"PMU tdie1", 48}, {"NAND CH0 temp", 36}}));
    // With two slots the source stops asking once two sensors are filled.
    EXPECT_EQ(hid.asked, (std::vector<iokit::HIDService>{100, 102}));
}

TEST(HIDSensor, JsonNeedsANameAndAFiniteTemperature) {
    const HIDSensor sensor{"PMU tdie1", 48.5};
    const Json json = sensor;
    EXPECT_EQ(json, Json::parse(R"({"name": "PMU tdie1", "celsius": 48.5})"));
    EXPECT_EQ(json.get<HIDSensor>(), sensor);
    // Decoding needs a "celsius" number and a string "name"; otherwise it throws DecodeError.
    EXPECT_THROW(Json::parse(R"({"name": "PMU tdie1"})").get<HIDSensor>(), DecodeError);
    EXPECT_THROW(Json::parse(R"({"name": 1, "celsius": 2})").get<HIDSensor>(), DecodeError);
    // A NaN temperature fails when encoding rather than being written out.
    EXPECT_THROW(Json(HIDSensor{"x", NAN}), EncodeError);
}

}  // namespace
