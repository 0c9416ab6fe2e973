/*
 * Runs the fan and sensor readers against a simulated two-fan laptop in this process, sharing one
 * SMC connection. It checks the fans, SMC keys and HID sensors found, and the number of commands a
 * repeated read costs. It also checks that readings rise once the machine is loaded and advanced.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "Quellis/sensors/FanReader.h"
#include "Quellis/sensors/SensorReader.h"
#include "csmc/csmc.h"
#include "simmac/InProcessMachine.h"

namespace {

// The two-fan laptop that `scripts/run` starts, in this process.
class ReadersOnTheMachine : public testing::Test {
protected:
    void SetUp() override {
        // The HID service list is process-wide and refreshed every 30th call:
        // make sure it is this machine's.
        const auto before = machine.hidListCalls();
        // Up to 31 calls make sure the refresh, once every 30 calls, happens during setup. The
        // loop stops as soon as the machine sees a list call.
        for (int call = 0; call < 31 && machine.hidListCalls() == before; ++call) {
            csmc_hid_temperatures(nullptr, nullptr, 0);
        }
        ASSERT_GT(machine.hidListCalls(), before);
    }

    simmac::InProcessMachine machine{"two-fan-laptop"};
    // Both readers in a test take this one connection, so their commands all land in the same
    // machine's log.
    std::shared_ptr<SMC> smc = std::make_shared<SMC>();
};

std::vector<std::string> ids(const ThermalSnapshot& snapshot, SensorReading::Source source) {
    std::vector<std::string> result;
    for (const auto& reading : snapshot.readings) {
        if (reading.source == source) result.push_back(reading.id);
    }
    return result;
}

TEST_F(ReadersOnTheMachine, FindTheFansAndTemperatures) {
    FanReader fans(smc);
    ASSERT_EQ(fans.count(), 2);
    const auto states = fans.fans();
    EXPECT_EQ(states[0].minimum, 1200);
    EXPECT_EQ(states[0].maximum, 5779);
    EXPECT_EQ(states[1].maximum, 6241);
    EXPECT_GE(states[1].rpm, 1200);
    EXPECT_FALSE(states[0].manual);

    SensorReader sensors(smc);
    // 17 temperature keys are discovered, and they are the 17 SMC readings listed below.
    EXPECT_EQ(sensors.discoveredKeys(), 17);
    const auto snapshot = sensors.read();
    EXPECT_EQ(ids(snapshot, SensorReading::Source::smc),
              (std::vector<std::string>{"TB0T", "TB1T", "TB2T", "TH0a", "TH0x", "TW0P", "TaLP", "TaRF", "TaTP", "Te05",
                                        "Tg0f", "Tg0j", "Tp01", "Tp05", "Tp09", "Tp0D", "Tp0T"}));
    EXPECT_EQ(
        ids(snapshot, SensorReading::Source::hid),
        (std::vector<std::string>{"PMU tdie1", "PMU tdie2", "PMU tdie3", "PMU tdie4", "PMU tdie5", "PMU tdie6",
                                  "PMU tdie7", "PMU tdie8", "NAND CH0 temp", "NAND CH0 temp #2", "gas gauge battery"}));
    EXPECT_EQ(snapshot.groups().size(), 8u);
}

TEST_F(ReadersOnTheMachine, AfterTheFirstReadEachKeyCostsOneReadCommand) {
    FanReader fans(smc);
    SensorReader sensors(smc);
    fans.fans();
    // Clearing after the first fans() call leaves discovery out of the count, so only repeat reads
    // are measured.
    machine.clearCommands();
    fans.fans();
    sensors.read();
    // Two fans at five read commands each, plus one read per temperature key, and no command of
    // any other kind.
    EXPECT_EQ(machine.count(CSMC_CMD_READ), 2u * 5 + 17);
    EXPECT_EQ(machine.commands().size(), 2u * 5 + 17);
}

TEST_F(ReadersOnTheMachine, FollowTheMachineUnderLoad) {
    FanReader fans(smc);
    SensorReader sensors(smc);
    const auto idle = sensors.read().value(SensorGroup::hottest);
    const auto idleRpm = fans.fans()[0].rpm;
    // with gives access to the simulated machine. advance(120) then moves it forward so
    // temperatures and fan speed can respond.
    machine.with([](simmac::Machine& m) { m.setLoad(90); });
    machine.advance(120);
    const auto loaded = sensors.read().value(SensorGroup::hottest);
    ASSERT_TRUE(idle && loaded);
    // The hottest group must rise by more than 10 over its idle value.
    EXPECT_GT(*loaded, *idle + 10);
    EXPECT_GT(fans.fans()[0].rpm, idleRpm);
}

}  // namespace
