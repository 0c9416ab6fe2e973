// The helper as a real process on a private simulated machine, driven by a
// signed client process. Each test has a machine of its own, so they run in parallel.

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>

#include "tests/e2e/helper/HelperCommands.h"
#include "tests/e2e/helper/MovableClocks.h"
#include "tests/e2e/support/HelperWorld.h"
#include "tests/support/ProgramForAnyUser.h"
#include "vek_helper/HelperLines.h"

namespace {

using namespace e2e;
using namespace vek;

// Targets beyond both fans' ranges, which the helper clamps.
constexpr const char* holdClamped = R"(apply [{"fan":0,"rpm":800},{"fan":1,"rpm":99999}])";

TEST(HelperEndToEnd, ApplyHoldsClampedTargetsAndStatusReportsThem) {
    HelperWorld world;
    world.startHelper();
    Client client = world.client();
    EXPECT_EQ(client.call("hello"), "hello 2");
    ASSERT_EQ(client.call(holdClamped), "apply ok");

    const Json fan0 = world.fan(0), fan1 = world.fan(1);
    EXPECT_TRUE(fan0.at("manual").get<bool>());
    EXPECT_EQ(fan0.at("target").get<double>(), fan0.at("minimum").get<double>());
    EXPECT_TRUE(fan1.at("manual").get<bool>());
    EXPECT_EQ(fan1.at("target").get<double>(), fan1.at("maximum").get<double>());

    const auto status = client.status();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->at("manualFans"), Json::parse("[0,1]"));
    EXPECT_EQ(status->at("clientCheck"), "certificate");

    // An object where a list belongs changes nothing.
    EXPECT_EQ(client.call(R"(apply {"fan":0,"rpm":3000})"), "apply bad");
    EXPECT_EQ(world.fan(0).at("target"), fan0.at("target"));
    EXPECT_EQ(client.status(), status);
}

TEST(HelperEndToEnd, StatusCallsKeepTheFansHeld) {
    HelperWorld world;
    const auto shift = startWithMovableClocks(world);
    Client client = world.client();
    ASSERT_EQ(client.call(holdClamped), "apply ok");
    // The helper's clocks run on from where the test puts them, so every check
    // leaves the seconds of real time it takes as a margin.
    // A status call 6 s after the apply; 11 s after it, a silent helper would have released them.
    shiftClocks(shift, 6, 6);
    ASSERT_TRUE(client.status());
    shiftClocks(shift, 11, 11);
    ASSERT_TRUE(ticked(world)) << world.log();
    EXPECT_TRUE(world.manual(0)) << world.log();
    EXPECT_FALSE(contains(world.log(), HelperLines::released(ReleaseReason::watchdog))) << world.log();
    // More than 10 s after the status call they go back.
    shiftClocks(shift, 17, 17);
    EXPECT_TRUE(eventually([&] { return world.gaveBack(HelperLines::released(ReleaseReason::watchdog)); }, 5s))
        << world.log();
}

TEST(HelperEndToEnd, WatchdogGivesTheFansBackAfterTenSilentSeconds) {
    HelperWorld world;
    const auto shift = startWithMovableClocks(world);
    Client client = world.client();
    ASSERT_EQ(client.call(holdClamped), "apply ok");
    // The helper's clocks run on from where the test puts them: a few seconds
    // of real time are left as a margin.
    shiftClocks(shift, 6, 6);
    ASSERT_TRUE(ticked(world)) << world.log();
    EXPECT_TRUE(world.manual(0)) << "held 6 s after the apply\n" << world.log();
    shiftClocks(shift, 10, 10);
    ASSERT_TRUE(eventually([&] { return world.gaveBack(HelperLines::released(ReleaseReason::watchdog)); }, 5s))
        << world.log();
    EXPECT_FALSE(world.manual(1));
}

TEST(HelperEndToEnd, FuseGivesTheFansBackAndRefusesTargets) {
    HelperWorld world;
    world.startHelper();
    Client client = world.client();
    ASSERT_EQ(client.call(holdClamped), "apply ok");
    ASSERT_EQ(world.ctl({"temp", "Tp01", "100"}).status, 0);
    ASSERT_TRUE(eventually([&] { return !world.manual(0); }, 5s));
    EXPECT_EQ(client.call(holdClamped), "apply fuse:100");
    EXPECT_FALSE(world.manual(0));
    EXPECT_TRUE(contains(world.log(), HelperLines::released(ReleaseReason::fuse, 100)));
    const auto status = client.status();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->at("fuseCelsius"), 100);
    EXPECT_TRUE(status->contains("fuseUntil"));
}

TEST(HelperEndToEnd, FanTakenBackByMacOSIsSetAgainAndCounted) {
    HelperWorld world;
    world.startHelper();
    Client client = world.client();
    ASSERT_EQ(client.call(holdClamped), "apply ok");
    // The helper's next tick sets the fan again; how soon depends on where its
    // 2 s cycle stands, so only the outcome is checked.
    ASSERT_EQ(world.ctl({"takeback", "1"}).status, 0);
    ASSERT_TRUE(eventually([&] { return contains(world.log(), "ustawiam ponownie"); }, 5s));
    ASSERT_TRUE(eventually([&] { return world.manual(1); }, 5s));
    const auto status = client.status();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->at("reverts"), 1);
    EXPECT_TRUE(contains(world.log(), HelperLines::reasserted(1)));
}

TEST(HelperEndToEnd, OnlyTheLastClosingConnectionGivesTheFansBack) {
    HelperWorld world;
    world.startHelper();
    Client first = world.client();
    Client second = world.client();
    ASSERT_EQ(first.call(holdClamped), "apply ok");
    ASSERT_EQ(second.call("hello"), "hello 2");

    second.close();
    // The helper logs the end once it has done what the end asks of it.
    ASSERT_TRUE(eventually([&] { return contains(world.log(), HelperLines::connectionEnded(1)); }, 5s)) << world.log();
    ASSERT_TRUE(first.status());
    EXPECT_TRUE(world.manual(0));

    first.close();
    ASSERT_TRUE(eventually([&] { return world.gaveBack(HelperLines::released(ReleaseReason::appClosed)); }, 5s))
        << world.log();
}

TEST(HelperEndToEnd, TerminationSignalsGiveTheFansBackAndExitZero) {
    for (const int signal : {SIGTERM, SIGINT}) {
        HelperWorld world;
        Process& helper = world.startHelper();
        Client client = world.client();
        ASSERT_EQ(client.call(holdClamped), "apply ok");
        helper.signal(signal);
        EXPECT_EQ(helper.wait(5s), 0) << signal;
        EXPECT_FALSE(world.manual(0));
        EXPECT_FALSE(world.manual(1));
        EXPECT_TRUE(contains(world.log(), HelperLines::released(ReleaseReason::shutdown))) << world.log();
    }
}

TEST(HelperEndToEnd, SleepGivesTheFansBackBeforeTheMachineSleeps) {
    HelperWorld world;
    world.startHelper();
    Client client = world.client();
    ASSERT_EQ(client.call(holdClamped), "apply ok");
    // ctl sleep asks "can sleep?", then says "will sleep", and returns once the
    // machine sleeps: after every registered client allowed, or a timeout.
    const Result slept = world.ctl({"sleep"});
    ASSERT_EQ(slept.status, 0) << slept.output;
    EXPECT_TRUE(contains(slept.output, "1 of 1 system-power clients allowed")) << slept.output;
    EXPECT_FALSE(world.manual(0));
    EXPECT_FALSE(world.manual(1));
    EXPECT_TRUE(contains(world.log(), HelperLines::released(ReleaseReason::sleep)));
    ASSERT_EQ(world.ctl({"wake"}).status, 0);
    EXPECT_EQ(client.call(holdClamped), "apply ok") << "the helper serves on after the wake";
}

TEST(HelperEndToEnd, UnsignedAndTamperedClientsAreRefused) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the peer check of the sanitized clients outlasts the watchdog this test relies on";
#endif
    HelperWorld world;
    world.startHelper();
    Client good = world.client();
    ASSERT_EQ(good.call(R"(apply [{"fan":0,"rpm":2000}])"), "apply ok");

    // A copy of the signed client with one letter of one of its texts changed:
    // it still runs, but is no longer the code that was signed.
    const auto tampered = world.root() / "tampered-client";
    {
        std::ifstream in(signedClient, std::ios::binary);
        std::string program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto at = program.find("unknown command");
        ASSERT_NE(at, std::string::npos);
        program[at] = 'U';
        std::ofstream(tampered, std::ios::binary) << program;
        std::filesystem::permissions(tampered, std::filesystem::perms::owner_all);
    }

    for (const auto& program : {unsignedClient, tampered}) {
        Client refused = world.client(program);
        EXPECT_TRUE(refused.call(holdClamped).starts_with("error")) << program;
        // The application keeps its heartbeat meanwhile, as it does every tick;
        // otherwise a slow machine would let the watchdog release the fan.
        ASSERT_TRUE(good.status());
    }
    EXPECT_TRUE(world.manual(0));
    EXPECT_FALSE(world.manual(1)) << "the refused clients' targets were never applied";
    EXPECT_EQ(good.call("hello"), "hello 2");
    const auto status = good.status();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->at("manualFans"), Json::parse("[0]"));
}

TEST(HelperEndToEnd, AdHocHelperSaysSoAndChecksTheIdentifierOnly) {
    HelperWorld world;
    world.startHelper(adHocHelper);
    EXPECT_TRUE(contains(world.log(), " " + HelperLines::adHocBuild() + "\n")) << world.log();
    Client client = world.client();
    const auto status = client.status();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->at("clientCheck"), "identifier");
    EXPECT_TRUE(world.client(unsignedClient).call("hello").starts_with("error"));
}

TEST(HelperEndToEnd, NonRootStartPrintsTheRootMessageAndLeavesTheSMCAlone) {
    HelperWorld world;
    world.startHelper();
    Client client = world.client();
    ASSERT_EQ(client.call(holdClamped), "apply ok");

    const auto errors = world.root() / "nobody.err";
    const testsupport::ProgramForAnyUser helper(helperProgram);
    Process nobody(helper.path(), {}, {{{"SIMMAC_ROOT", world.root().string()}}, uid_t{65534}, errors, false});
    EXPECT_EQ(nobody.wait(5s), 1);
    std::ifstream file(errors);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, HelperLines::notRoot);
    // A helper that got as far as the SMC would have released every fan at start.
    EXPECT_TRUE(world.manual(0));
    EXPECT_TRUE(world.manual(1));
}

TEST(HelperEndToEnd, InstallerStartsTheHelperAndUninstallRemovesIt) {
    HelperWorld world;
    const std::map<std::string, std::string> environment{{"SIMMAC_ROOT", world.root().string()}};
    const Result installed = run(installer, {}, environment);
    ASSERT_EQ(installed.status, 0) << installed.output;
    const auto helperPath = world.root() / "Library/PrivilegedHelperTools/dev.morvane.fancontrol.helper";
    const auto plistPath = world.root() / "Library/LaunchDaemons/dev.morvane.fancontrol.helper.plist";
    EXPECT_TRUE(std::filesystem::exists(helperPath));
    EXPECT_TRUE(std::filesystem::exists(plistPath));

    Client client = world.client();
    EXPECT_EQ(client.call("hello"), "hello 2");
    EXPECT_EQ(client.call(holdClamped), "apply ok");
    EXPECT_TRUE(contains(world.log(), HelperLines::released(ReleaseReason::start))) << world.log();
    client.close();

    // Installing again replaces the running helper.
    ASSERT_EQ(run(installer, {}, environment).status, 0);
    Client again = world.client();
    EXPECT_EQ(again.call(holdClamped), "apply ok");

    // Uninstalling stops the helper, which gives the fans back.
    const Result removed = run(installer, {"--uninstall"}, environment);
    ASSERT_EQ(removed.status, 0) << removed.output;
    EXPECT_FALSE(world.manual(0));
    EXPECT_FALSE(std::filesystem::exists(helperPath));
    EXPECT_FALSE(std::filesystem::exists(plistPath));
    EXPECT_TRUE(contains(world.log(), HelperLines::released(ReleaseReason::shutdown)));
    EXPECT_TRUE(world.client().call("hello").starts_with("error"));

    EXPECT_NE(run(installer, {"--bogus"}, environment).status, 0);

    // Root writes nothing into a machine whose folders others may change.
    std::filesystem::permissions(world.root() / "Library", std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::add);
    const Result refused = run(installer, {}, environment);
    EXPECT_NE(refused.status, 0);
    EXPECT_TRUE(contains(refused.output, "writable by others than root")) << refused.output;
    EXPECT_FALSE(std::filesystem::exists(helperPath));
}

}  // namespace
