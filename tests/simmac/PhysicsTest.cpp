// How the simulated machine moves with time: fans toward their targets, the
// thermal manager's automatic speeds, temperatures with load and airflow.

#include <gtest/gtest.h>

#include "simmac/Machine.h"
#include "simmac/SmcRecord.h"

namespace {

using simmac::Machine;
using simmac::MachineTable;

// Reads the fan's current speed from the machine's JSON state snapshot, not from its SMC keys.
double fanActual(const Machine& machine, std::size_t fan) { return machine.state()["fans"][fan]["actual"]; }

// Builds a raw SMC write record (key code, data size, write command, value bytes) and sends it as
// a caller would. Because these are ASSERTs inside a void helper, a failure returns only from the
// helper, and the calling test carries on.
void writeKey(Machine& machine, const char* key, std::vector<std::uint8_t> bytes) {
    iokit::SMCRecord in{}, out{};
    simmac::smc::setU32(in, simmac::smc::keyOffset, simmac::smc::keyCode(key));
    simmac::smc::setU32(in, simmac::smc::dataSizeOffset, static_cast<std::uint32_t>(bytes.size()));
    in[simmac::smc::commandOffset] = simmac::smc::writeKey;
    std::copy(bytes.begin(), bytes.end(), in.begin() + simmac::smc::bytesOffset);
    ASSERT_EQ(machine.smcCall(in, out, true), kIOReturnSuccess);
    // The transport can succeed while the SMC refuses the key, so the result byte is checked
    // separately.
    ASSERT_EQ(out[simmac::smc::resultOffset], 0) << key;
}

// Takes fan 0 out of automatic control. It sets Ftst, then sets F0Md to 1 (manual), then writes
// the target speed as a "flt " value.
void holdFan(Machine& machine, float rpm) {
    writeKey(machine, "Ftst", {1});
    writeKey(machine, "F0Md", {1});
    writeKey(machine, "F0Tg", *simmac::encodeNumber("flt ", rpm));
}

TEST(Physics, ManualFanReachesItsTargetAndTheMachineCanTakeItBack) {
    Machine machine(MachineTable::named("two-fan-laptop"));
    holdFan(machine, 4000);
    machine.advance(1);
    const double partWay = fanActual(machine, 0);
    // After one second the fan is already above 1300 but still short of 4000.
    EXPECT_GT(partWay, 1300);
    EXPECT_LT(partWay, 4000) << "a fan needs time to spin up";
    machine.advance(30);
    EXPECT_NEAR(fanActual(machine, 0), 4000, 1);
    EXPECT_NEAR(fanActual(machine, 1), 1200, 1) << "the other fan stays automatic";

    // A target above the fan's maximum is as far as it goes.
    writeKey(machine, "F0Tg", *simmac::encodeNumber("flt ", 9000));
    machine.advance(30);
    // 5779 is the highest speed fan 0 reaches, so a 9000 target settles there.
    EXPECT_NEAR(fanActual(machine, 0), 5779, 1);

    ASSERT_TRUE(machine.takeBack(0));
    // The laptop has fans 0 and 1 only, so index 2 is refused.
    EXPECT_FALSE(machine.takeBack(2));
    // Taking the fan back resets F0Md to 0, the automatic mode.
    EXPECT_EQ(machine.key(simmac::smc::keyCode("F0Md"))->bytes, std::vector<std::uint8_t>{0});
    machine.advance(30);
    EXPECT_NEAR(fanActual(machine, 0), 1200, 1) << "back under thermal management, the idle fan slows to its minimum";
}

TEST(Physics, LoadRaisesTemperaturesAndTheAutomaticFans) {
    Machine machine(MachineTable::named("two-fan-laptop"));
    const double idleCpu = *machine.temperature("Tp01");
    const double idleFan = fanActual(machine, 0);
    machine.setLoad(90);
    machine.advance(5);
    EXPECT_GT(*machine.temperature("Tp01"), idleCpu) << "temperatures start to rise at once";
    machine.advance(300);
    const double loadedCpu = *machine.temperature("Tp01");
    // Five minutes at 90 % load must warm the CPU sensor by more than 20 degrees and speed fan 0
    // up by more than 1000 rpm.
    EXPECT_GT(loadedCpu, idleCpu + 20);
    EXPECT_GT(fanActual(machine, 0), idleFan + 1000);
    EXPECT_LT(machine.hottest(), 100) << "the thermal manager keeps a loaded machine below its fuse";

    machine.setLoad(0);
    machine.advance(600);
    // Ten minutes at zero load bring the sensor below its starting value, which was read at the
    // load the table starts with.
    EXPECT_LT(*machine.temperature("Tp01"), idleCpu);
}

TEST(Physics, AirflowCoolsAndStillAirHeats) {
    Machine machine(MachineTable::named("two-fan-laptop"));
    machine.setLoad(60);
    // Both fans are held at their top speeds, 5779 and 6241, to give the most airflow under a 60 %
    // load.
    holdFan(machine, 5779);
    writeKey(machine, "F1Md", {1});
    writeKey(machine, "F1Tg", *simmac::encodeNumber("flt ", 6241));
    machine.advance(300);
    const double cooled = *machine.temperature("Tp01");
    // With the fans still manual, a target of 0 stops them instead of handing them back to
    // automatic control.
    writeKey(machine, "F0Tg", *simmac::encodeNumber("flt ", 0));
    writeKey(machine, "F1Tg", *simmac::encodeNumber("flt ", 0));
    machine.advance(300);
    EXPECT_GT(*machine.temperature("Tp01"), cooled + 10);
    EXPECT_NEAR(fanActual(machine, 0), 0, 1) << "a manual target of 0 stops the fan";
}

TEST(Physics, PinnedTemperaturesHoldAndDriveTheFans) {
    Machine machine(MachineTable::named("two-fan-laptop"));
    // Pins are addressed by HID product name. An unknown name returns false, and a pin holds its
    // value through every advance.
    ASSERT_TRUE(machine.pin("PMU tdie1", 105));
    EXPECT_FALSE(machine.pin("nope", 50));
    EXPECT_TRUE(machine.pin("NAND CH0 temp #2", 70)) << "repeated HID names are told apart as readers number them";
    machine.advance(60);
    EXPECT_EQ(machine.temperature("PMU tdie1"), 105);
    EXPECT_EQ(machine.hottest(), 105);
    EXPECT_NEAR(fanActual(machine, 0), 5779, 1) << "above the manager's curve the fans run at full speed";
    // Passing nullopt releases the pin. One second later the sensor has dropped below 105 but
    // stays above 90.
    ASSERT_TRUE(machine.pin("PMU tdie1", std::nullopt));
    machine.advance(1);
    EXPECT_LT(*machine.temperature("PMU tdie1"), 105);
    EXPECT_GT(*machine.temperature("PMU tdie1"), 90) << "released, it moves on from the pinned value";
}

TEST(Physics, SleepCoolsLikeNoLoadAndFanlessMachinesOnlyHeat) {
    Machine laptop(MachineTable::named("two-fan-laptop"));
    laptop.setLoad(80);
    // While asleep, the 80 % load has no effect on temperature. After 600 s this machine matches
    // one idling at load 0 to within 0.01 degrees.
    laptop.setSleeping(true);
    laptop.advance(600);
    Machine idle(MachineTable::named("two-fan-laptop"));
    idle.setLoad(0);
    idle.advance(600);
    EXPECT_NEAR(*laptop.temperature("Tp01"), *idle.temperature("Tp01"), 0.01);

    Machine air(MachineTable::named("fanless-laptop"));
    EXPECT_EQ(air.fanCount(), 0u);
    // A table without fans produces no fan keys and no Ftst key, so lookups for them come back
    // empty.
    EXPECT_FALSE(air.key(simmac::smc::keyCode("F0Ac")));
    EXPECT_FALSE(air.key(simmac::smc::keyCode("Ftst")));
    air.setLoad(100);
    air.advance(600);
    // With no airflow, full load settles at about 99 degrees after ten minutes.
    EXPECT_NEAR(*air.temperature("Tp01"), 99, 0.5);
}

TEST(Physics, PowerAndApplications) {
    Machine laptop(MachineTable::named("two-fan-laptop"));
    EXPECT_FALSE(laptop.onBattery());
    EXPECT_TRUE(laptop.setOnBattery(true));
    EXPECT_TRUE(laptop.onBattery());
    Machine desktop(MachineTable::named("one-fan-desktop"));
    // The desktop table has no battery, so the switch is refused and the power state stays
    // unchanged.
    EXPECT_FALSE(desktop.setOnBattery(true));
    EXPECT_FALSE(desktop.onBattery());

    const auto first = laptop.launch("com.apple.Terminal", "Terminal");
    const auto second = laptop.launch("com.apple.Terminal", "Terminal");
    // Launching the same bundle twice starts two instances with different process IDs.
    EXPECT_NE(first.pid, second.pid);
    // Quitting returns every instance of the bundle in launch order. A second quit finds none and
    // returns an empty list.
    EXPECT_EQ(laptop.quit("com.apple.Terminal"), (std::vector<simmac::RunningApplication>{first, second}));
    EXPECT_TRUE(laptop.quit("com.apple.Terminal").empty());
}

}  // namespace
