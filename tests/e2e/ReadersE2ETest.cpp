// The application's readers against `simmac serve` running as its own process:
// they find its fans and temperatures over its sockets, and see them rise when
// the machine is put under load.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "Quellis/sensors/FanReader.h"
#include "Quellis/sensors/SensorReader.h"
#include "platform/iokit/IOKit.h"
#include "tests/simmac/SimmacProcess.h"

namespace {

using simmac::test::ctl;

class ReadersOverTheSocket : public testing::Test {
protected:
    void SetUp() override {
        setenv("SIMMAC_ROOT", root.path().c_str(), 1);
        iokit::useInProcess(nullptr, nullptr);
        ASSERT_TRUE(server.ready()) << server.log();
        smc = std::make_shared<SMC>();
    }

    simmac::test::TempRoot root;
    simmac::test::SimmacServe server{root.path(), {"--machine", "two-fan-laptop", "--clock", "manual"}};
    std::shared_ptr<SMC> smc;
};

TEST_F(ReadersOverTheSocket, SeeTheMachinesFansAndTemperaturesRiseUnderLoad) {
    FanReader fans(smc);
    SensorReader sensors(smc);
    ASSERT_EQ(fans.count(), 2);
    EXPECT_EQ(sensors.discoveredKeys(), 17);

    const auto idleFans = fans.fans();
    const auto idle = sensors.read();
    EXPECT_EQ(idleFans[0].maximum, 5779);
    EXPECT_EQ(idleFans[1].maximum, 6241);
    int hid = 0;
    for (const auto& reading : idle.readings) hid += reading.source == SensorReading::Source::hid;
    EXPECT_EQ(hid, 11);
    ASSERT_TRUE(idle.value(SensorGroup::hottest));

    for (const auto& command : {std::vector<std::string>{"load", "90"}, {"step", "120"}}) {
        const auto result = ctl(root.path(), command);
        ASSERT_EQ(result.status, 0) << result.err;
    }

    const auto loaded = sensors.read();
    const auto loadedFans = fans.fans();
    ASSERT_TRUE(loaded.value(SensorGroup::hottest));
    EXPECT_GT(*loaded.value(SensorGroup::hottest), *idle.value(SensorGroup::hottest) + 10);
    EXPECT_GT(*loaded.value(SensorGroup::soc), *idle.value(SensorGroup::soc));
    EXPECT_GT(loadedFans[0].rpm, idleFans[0].rpm);
    EXPECT_GT(loadedFans[1].rpm, idleFans[1].rpm);
}

}  // namespace

namespace {

// The machine's service stops and starts again: the same SMC object reads
// again, its connection opened afresh, and a read while nothing serves fails
// as a whole instead of giving zeros.
TEST(ReadersAcrossARestart, TheSameConnectionReadsAgainOnceTheServiceIsBack) {
    simmac::test::TempRoot root;
    setenv("SIMMAC_ROOT", root.path().c_str(), 1);
    iokit::useInProcess(nullptr, nullptr);
    const std::vector<std::string> options{"--machine", "two-fan-laptop", "--clock", "manual"};
    auto server = std::make_unique<simmac::test::SimmacServe>(root.path(), options);
    ASSERT_TRUE(server->ready()) << server->log();
    auto smc = std::make_shared<SMC>();
    FanReader fans(smc);
    ASSERT_EQ(fans.count(), 2);
    ASSERT_GT(fans.fans().at(0).maximum, 0);
    EXPECT_FALSE(fans.lastReadFailed());

    server->terminate();
    server.reset();
    fans.fans();
    EXPECT_TRUE(fans.lastReadFailed()) << "no key answers while nothing serves";

    std::filesystem::remove(iokit::wire::machineFilePath(root.path()));
    server = std::make_unique<simmac::test::SimmacServe>(root.path(), options, "serve-2.log");
    ASSERT_TRUE(server->ready()) << server->log();
    const auto again = fans.fans();
    EXPECT_FALSE(fans.lastReadFailed());
    EXPECT_GT(again.at(0).maximum, 0) << "read over a connection opened again";
    unsetenv("SIMMAC_ROOT");
}

}  // namespace
