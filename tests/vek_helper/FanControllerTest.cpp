/*
 * Drives FanController against the simulated machine in the test Harness, whose clock, recorded
 * SMC commands and log lines each test inspects. apply clamps and writes fan targets, holds the
 * fans it sets in manual mode with Ftst at 1 while any is held, and returns an error string when
 * it refuses or fails. tick, called after the clock is advanced, runs the watchdog, the
 * temperature fuse, the reassertion of fans taken back and the retries of failed writes and
 * releases. heartbeat keeps the watchdog from firing, and releaseAll gives every fan back. Each
 * test builds its own Harness, so no state carries over between tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "Quellis/protocol/HelperInfo.h"
#include "csmc/csmc.h"
#include "tests/vek_helper/TestMachine.h"

namespace vek {
// Lays states that no operation of the controller reaches.
struct FanControllerTestAccess {
    // Hands out the private status_ by reference, so a change made through it is what status()
    // reports afterwards.
    static HelperStatus& status(FanController& controller) { return controller.status_; }
};
}  // namespace vek

namespace {

using namespace vek;
using vekhelpertest::Harness;
using vekhelpertest::twoFanTable;

// Targets keep the order given, and a target without rpm asks for that fan to be given back.
std::vector<FanTarget> targets(std::initializer_list<std::pair<std::int64_t, std::optional<double>>> list) {
    std::vector<FanTarget> result;
    for (const auto& [fan, rpm] : list) result.push_back(FanTarget{fan, rpm});
    return result;
}

// Matches a whole log line anywhere in the log, whatever its position.
bool logged(const std::vector<std::string>& log, std::string_view line) {
    return std::find(log.begin(), log.end(), line) != log.end();
}

TEST(FanController, StartGivesEveryFanBackAndLogs) {
    // With testKey the machine table has the test key, so Ftst is checked only in that case.
    for (const bool testKey : {true, false}) {
        Harness h(twoFanTable(testKey));
        // Fans left in manual mode by a helper that ended without releasing.
        auto controller = h.controller();
        EXPECT_EQ(controller->apply(targets({{0, 2000}, {1, 3000}})), std::nullopt);
        // Dropping the first controller leaves both fans in manual mode, and clearing the log
        // keeps only what the second controller's start writes.
        controller.reset();
        h.log.clear();

        controller = h.controller("certificate");
        EXPECT_FALSE(h.machine.manual(0));
        EXPECT_FALSE(h.machine.manual(1));
        if (testKey) {
            EXPECT_EQ(h.machine.value("Ftst"), 0);
        }
        // Start logs exactly two lines, in this order, and the second names the start as the
        // reason for the release.
        EXPECT_EQ(h.log, (std::vector<std::string>{HelperLines::start(2, 2, testKey),
                                                   HelperLines::released(ReleaseReason::start)}));
        EXPECT_EQ(controller->status().clientCheck, "certificate");
        EXPECT_EQ(controller->status().version, HelperInfo::version);
        EXPECT_TRUE(controller->status().manualFans.empty());
    }
}

TEST(FanController, ApplyClampsToTheFanRange) {
    struct Case {
        double asked, held;
    };
    // Fan 0 of the default table runs from 1200 to 5000: 800 is raised to 1200, 9000 is cut to
    // 5000, 2400.5 is kept unrounded, and NaN ends at the maximum.
    for (const Case c : {Case{800, 1200}, Case{9000, 5000}, Case{2400.5, 2400.5}, Case{NAN, 5000}}) {
        Harness h;
        auto controller = h.controller();
        EXPECT_EQ(controller->apply(targets({{0, c.asked}})), std::nullopt);
        EXPECT_TRUE(h.machine.manual(0)) << c.asked;
        // The machine holds the target as a float, so it is compared at float precision, while
        // targets() must hold the clamped double exactly.
        EXPECT_FLOAT_EQ(static_cast<float>(h.machine.target(0)), static_cast<float>(c.held)) << c.asked;
        EXPECT_EQ(controller->targets().at(0), c.held);
        EXPECT_EQ(h.machine.value("Ftst"), 1);
        EXPECT_FALSE(h.machine.manual(1));
        EXPECT_EQ(controller->status().manualFans, std::vector<std::int64_t>{0});
    }
}

TEST(FanController, ApplyWithoutSpeedReleasesThatFanAndTheTestKeyWithTheLast) {
    Harness h;
    auto controller = h.controller();
    EXPECT_EQ(controller->apply(targets({{0, 2000}, {1, 3000}})), std::nullopt);

    // Fan 7 does not exist; the target for fan 1 left out keeps fan 1 held.
    EXPECT_EQ(controller->apply(targets({{0, std::nullopt}, {7, 2000}})), std::nullopt);
    EXPECT_FALSE(h.machine.manual(0));
    EXPECT_TRUE(h.machine.manual(1));
    EXPECT_EQ(h.machine.value("Ftst"), 1);
    EXPECT_EQ(controller->status().manualFans, std::vector<std::int64_t>{1});

    // Releasing the last held fan is what brings Ftst back to 0.
    EXPECT_EQ(controller->apply(targets({{1, std::nullopt}})), std::nullopt);
    EXPECT_FALSE(h.machine.manual(1));
    EXPECT_EQ(h.machine.value("Ftst"), 0);
    EXPECT_TRUE(controller->status().manualFans.empty());
}

TEST(FanController, FailingFanIsReleasedReportedAndStopsTheList) {
    Harness h;
    auto controller = h.controller();
    h.machine.fail("F0Tg", 0x84);

    // The reply has the form set:<fan>:<message>; the same text is stored as lastError and logged
    // through setFailed.
    EXPECT_EQ(controller->apply(targets({{0, 2000}, {1, 3000}})), "set:0:SMC 0x84");
    EXPECT_EQ(controller->status().lastError, "set:0:SMC 0x84");
    EXPECT_TRUE(logged(h.log, HelperLines::setFailed(0, "SMC 0x84")));
    EXPECT_FALSE(h.machine.manual(0));
    EXPECT_FALSE(h.machine.manual(1)) << "targets after the failing one are not applied";
    EXPECT_TRUE(controller->status().manualFans.empty());
    // Nothing is held any more, so "Ftst" goes back to 0 as on every other release.
    EXPECT_EQ(h.machine.value("Ftst"), 0);
}

TEST(FanController, FailingFanLeavesFansSetBeforeItHeld) {
    Harness h;
    auto controller = h.controller();
    h.machine.fail("F1Md", 0x5);

    // Fan 0 was set before fan 1 failed on its mode key, so fan 0 stays held with Ftst still 1.
    EXPECT_EQ(controller->apply(targets({{0, 2000}, {1, 3000}})), "set:1:SMC 0x5");
    EXPECT_TRUE(h.machine.manual(0));
    EXPECT_EQ(h.machine.value("Ftst"), 1);
    EXPECT_EQ(controller->status().manualFans, std::vector<std::int64_t>{0});
}

TEST(FanController, TickWithNothingHeldReadsNothing) {
    Harness h;
    auto controller = h.controller();
    // Clearing drops the commands the controller sent while it was built, so only what the tick
    // sends is counted.
    h.machine.machine.clearCommands();
    // Sixty seconds is well past the watchdog, yet with nothing held the tick must send no command
    // at all.
    h.advance(60);
    controller->tick();
    EXPECT_TRUE(h.machine.machine.commands().empty());
}

// Every SMC call is a round trip: applying targets reads each fan's range and a
// tick each fan's mode, nothing else of the fans, and a key's information is
// asked once, not before every write.
TEST(FanController, ApplyAndTickAskTheSMCOnlyForWhatTheyUse) {
    Harness h;
    auto controller = h.controller();
    struct Asked {
        std::vector<std::string> fanReads;
        std::size_t keyInfos = 0;
    };
    // Counts reads of fan keys (an 'F' followed by a digit) and key-information requests, then
    // clears the record, so each call reports only what happened since the previous one.
    auto asked = [&] {
        Asked result;
        for (const auto& command : h.machine.machine.commands()) {
            const std::string key = FourCC(command.key).description();
            if (command.command == CSMC_CMD_READ && key[0] == 'F' && std::isdigit(key[1]))
                result.fanReads.push_back(key);
            if (command.command == CSMC_CMD_KEY_INFO) ++result.keyInfos;
        }
        h.machine.machine.clearCommands();
        return result;
    };
    // Discards the commands sent during construction.
    asked();
    EXPECT_EQ(controller->apply(targets({{0, 2000}, {1, 3000}})), std::nullopt);
    EXPECT_EQ(asked().fanReads, (std::vector<std::string>{"F0Mn", "F0Mx", "F1Mn", "F1Mx"}));
    // Two seconds keeps the watchdog from firing between the steps.
    h.advance(2);
    controller->tick();
    EXPECT_EQ(asked().fanReads, (std::vector<std::string>{"F0Md", "F1Md"}));
    // Every key is known by now.
    h.advance(2);
    controller->tick();
    // The key information was asked during the first apply and tick, so neither this tick nor the
    // next apply may ask again, even though the apply writes new targets.
    EXPECT_EQ(asked().keyInfos, 0u);
    EXPECT_EQ(controller->apply(targets({{0, 2500}, {1, 3500}})), std::nullopt);
    EXPECT_EQ(asked().keyInfos, 0u);
    EXPECT_EQ(h.machine.target(1), 3500);
    EXPECT_EQ(controller->status().manualFans, (std::vector<std::int64_t>{0, 1}));
}

TEST(FanController, WatchdogReleasesAfterMoreThanTenSecondsOfSilence) {
    Harness h;
    auto controller = h.controller();
    EXPECT_EQ(controller->apply(targets({{0, 2000}})), std::nullopt);
    h.log.clear();

    h.advance(10);
    controller->tick();
    // The watchdog fires only once the silence is strictly longer than 10 s, so it fires at 10.5 s
    // and not at 10 s.
    EXPECT_TRUE(h.machine.manual(0)) << "exactly 10 s is not more than 10 s";

    h.advance(0.5);
    controller->tick();
    EXPECT_FALSE(h.machine.manual(0));
    EXPECT_TRUE(controller->status().manualFans.empty());
    EXPECT_EQ(h.log, std::vector<std::string>{HelperLines::released(ReleaseReason::watchdog)});
}

TEST(FanController, HeartbeatKeepsFansHeld) {
    Harness h;
    auto controller = h.controller();
    EXPECT_EQ(controller->apply(targets({{0, 2000}})), std::nullopt);
    // Five rounds make 40 s in all, but no gap between heartbeats exceeds 8 s, so the watchdog
    // never fires.
    for (int i = 0; i < 5; ++i) {
        h.advance(8);
        controller->heartbeat();  // what a status call does
        controller->tick();
    }
    EXPECT_TRUE(h.machine.manual(0));
}

TEST(FanController, FuseTripsAtTheHottestDrivingReading) {
    struct Case {
        std::string sensor;
        double celsius;
        bool trips;
    };
    // The fuse trips at 100.0 °C inclusive and not at 99.9 °C, only for readings that drive the
    // fans, and readings far above 100 °C still count.
    const Case cases[] = {
        {"Tp01", 99.9, false},
        {"Tp01", 100.0, true},
        {"PMU tdie1", 100.0, true},
        {"TB0T", 100.0, false},  // a battery reading does not drive the fans
        // Above the cpu and soc windows (115 °C): too hot to count as a glitch here.
        {"Tp01", 130.0, true},
        {"PMU tdie1", 116.0, true},
    };
    for (const auto& c : cases) {
        Harness h;
        auto controller = h.controller();
        EXPECT_EQ(controller->apply(targets({{0, 2000}})), std::nullopt);
        // The case is stopped if the machine cannot pin this sensor, since the case would then
        // test nothing.
        ASSERT_TRUE(h.machine.pin(c.sensor, c.celsius));
        h.advance(2);
        controller->tick();
        EXPECT_EQ(!h.machine.manual(0), c.trips) << c.sensor << " " << c.celsius;
        EXPECT_EQ(controller->status().fuseCelsius.has_value(), c.trips) << c.sensor << " " << c.celsius;
    }
}

TEST(FanController, FuseWithoutDrivingReadingsNeverTrips) {
    // A table whose only temperature is a battery reading, so the fuse has no driving reading to
    // watch and even 120 °C must leave fan 0 held.
    Json table = {{"model", "Mac14,6"},
                  {"processor", "Apple M2"},
                  {"osVersion", "14.5"},
                  {"fans", Json::array({{{"minimum", 1200}, {"maximum", 5000}}})},
                  {"temperatures", Json::array({{{"key", "TB0T"}, {"type", "flt "}, {"idle", 30}}})}};
    Harness h(simmac::MachineTable::fromJson(table, "no-driving-sensors"));
    auto controller = h.controller();
    EXPECT_EQ(controller->apply(targets({{0, 2000}})), std::nullopt);
    h.machine.pin("TB0T", 120);
    h.advance(2);
    controller->tick();
    EXPECT_TRUE(h.machine.manual(0));
}

TEST(FanController, FuseRefusesTargetsForTheHoldTime) {
    Harness h;
    auto controller = h.controller();
    EXPECT_EQ(controller->apply(targets({{0, 2000}})), std::nullopt);
    h.machine.pin("Tp01", 101.7);
    h.advance(2);
    const Date tripped = h.clock.now();
    controller->tick();
    EXPECT_FALSE(h.machine.manual(0));
    // The hold lasts 120 s from the tick that tripped, with the time taken before the tick as the
    // reference.
    EXPECT_EQ(controller->status().fuseUntil, tripped + std::chrono::seconds(120));
    EXPECT_EQ(controller->status().fuseCelsius, 101.7f);  // as the SMC's float holds it
    EXPECT_TRUE(logged(h.log, HelperLines::released(ReleaseReason::fuse, 101.7)));

    h.machine.pin("Tp01", 60);
    h.advance(60);
    h.log.clear();
    // The reply carries the tripping temperature cut to a whole number: 101.7 gives fuse:101, not
    // 102.
    EXPECT_EQ(controller->apply(targets({{0, 2000}})), "fuse:101");
    EXPECT_FALSE(h.machine.manual(0));
    EXPECT_TRUE(h.log.empty()) << "a release under the fuse logs nothing";

    h.advance(59);
    // 60 + 59 = 119 s after the trip is still inside the hold, and two more seconds (121 s) end
    // it.
    EXPECT_EQ(controller->apply(targets({{0, 2000}})), "fuse:101");

    h.advance(2);
    EXPECT_EQ(controller->apply(targets({{0, 2000}})), std::nullopt);
    EXPECT_TRUE(h.machine.manual(0));
    EXPECT_EQ(controller->status().fuseUntil, std::nullopt);
    EXPECT_EQ(controller->status().fuseCelsius, 101.7f) << "the last tripping temperature stays";
}

TEST(FanController, FuseWithoutRecordedTemperatureRepliesHundred) {
    Harness h;
    auto controller = h.controller();
    EXPECT_EQ(controller->apply(targets({{0, 2000}})), std::nullopt);
    h.machine.pin("Tp01", 101);
    controller->tick();
    // Clearing the recorded temperature, a state no operation reaches, makes the reply fall back
    // to fuse:100.
    FanControllerTestAccess::status(*controller).fuseCelsius.reset();
    EXPECT_EQ(controller->apply(targets({{0, 2000}})), "fuse:100");
}

TEST(FanController, FirstApplyAfterTheHoldTripsAgainWhileStillHot) {
    Harness h;
    auto controller = h.controller();
    EXPECT_EQ(controller->apply(targets({{0, 2000}})), std::nullopt);
    h.machine.pin("Tp01", 101.7);
    controller->tick();
    ASSERT_TRUE(controller->status().fuseUntil);

    // Still at the fuse when the hold ends: the first apply trips it again
    // before any fan is set.
    h.machine.pin("Tp01", 100);
    // The hold has ended, but 100 °C is still at the fuse, so the apply trips again: it starts a
    // new 120 s hold from now and records 100.
    h.advance(121);
    EXPECT_EQ(controller->apply(targets({{0, 2000}})), "fuse:100");
    EXPECT_FALSE(h.machine.manual(0));
    EXPECT_EQ(controller->status().fuseUntil, h.clock.now() + std::chrono::seconds(120));
    EXPECT_EQ(controller->status().fuseCelsius, 100);

    h.machine.pin("Tp01", 99.9);
    // At 99.9 °C, once the new hold has passed, the apply succeeds and fuseUntil is cleared.
    h.advance(121);
    EXPECT_EQ(controller->apply(targets({{0, 2000}})), std::nullopt);
    EXPECT_TRUE(h.machine.manual(0));
    EXPECT_EQ(controller->status().fuseUntil, std::nullopt);
}

TEST(FanController, WatchdogAndFuseHoldMeasureTimeOnTheMonotonicClock) {
    struct Case {
        const char* name;
        double wallShift;
    };
    // The wall clock is moved by an hour either way. Neither the 10 s watchdog nor the 120 s hold
    // may change, because both must measure elapsed monotonic time.
    for (const Case c : {Case{"set back an hour", -3600}, Case{"set ahead an hour", 3600}}) {
        Harness h;
        auto controller = h.controller();
        EXPECT_EQ(controller->apply(targets({{0, 2000}})), std::nullopt);
        h.setClock(c.wallShift);
        h.advance(2);
        controller->tick();
        EXPECT_TRUE(h.machine.manual(0)) << c.name << ": 2 s of silence";
        h.advance(8.5);
        controller->tick();
        EXPECT_FALSE(h.machine.manual(0)) << c.name << ": 10.5 s of silence";

        EXPECT_EQ(controller->apply(targets({{0, 2000}})), std::nullopt);
        h.machine.pin("Tp01", 101);
        const Date tripped = h.clock.now();
        controller->tick();
        // fuseUntil is still reported as a wall-clock date, computed at the trip and before the
        // second shift.
        EXPECT_EQ(controller->status().fuseUntil, tripped + std::chrono::seconds(120)) << "fuseUntil stays a date";
        h.machine.pin("Tp01", 60);
        h.setClock(c.wallShift);
        h.advance(60);
        // Sixty seconds after the trip, and the wall clock moved by an hour, the hold is still on;
        // at 121 s it is over.
        EXPECT_EQ(controller->apply(targets({{0, 2000}})), "fuse:101") << c.name;
        h.advance(61);
        EXPECT_EQ(controller->apply(targets({{0, 2000}})), std::nullopt) << c.name;
    }
}

TEST(FanController, TickReassertsAFanMacOSTookBack) {
    Harness h;
    auto controller = h.controller();
    EXPECT_EQ(controller->apply(targets({{0, 2000}, {1, 3000}})), std::nullopt);
    h.log.clear();

    // Simulates the OS taking fan 1 back to automatic control.
    ASSERT_TRUE(h.machine.takeBack(1));
    h.advance(2);
    controller->tick();
    EXPECT_TRUE(h.machine.manual(1));
    EXPECT_EQ(h.machine.target(1), 3000);
    // Each reassertion adds one to reverts and logs one line; a tick that finds the fan still held
    // adds neither.
    EXPECT_EQ(controller->status().reverts, 1);
    EXPECT_EQ(h.log, std::vector<std::string>{HelperLines::reasserted(1)});

    h.advance(2);
    controller->tick();
    EXPECT_EQ(controller->status().reverts, 1);
    EXPECT_EQ(h.log.size(), 1u);
}

TEST(FanController, FailingWriteInATickIsRecordedAndTriedAgain) {
    Harness h;
    auto controller = h.controller();
    EXPECT_EQ(controller->apply(targets({{0, 2000}, {1, 3000}})), std::nullopt);
    h.log.clear();

    h.machine.fail("F0Tg", 0x84);
    h.advance(2);
    controller->tick();
    // A failing write in a tick is recorded in lastError but not logged, and the fan stays listed
    // as held so the next tick writes it again.
    EXPECT_EQ(controller->status().lastError, "set:0:SMC 0x84");
    EXPECT_EQ(controller->status().manualFans, (std::vector<std::int64_t>{0, 1}));
    EXPECT_TRUE(h.log.empty());

    h.machine.fail("F0Tg", std::nullopt);
    h.machine.takeBack(0);
    h.advance(2);
    controller->tick();
    EXPECT_TRUE(h.machine.manual(0));
    EXPECT_EQ(h.machine.target(0), 2000);
}

TEST(FanController, ReleaseThatFailsIsWrittenAgainOnEveryTickUntilItTakes) {
    Harness h;
    auto controller = h.controller();
    EXPECT_EQ(controller->apply(targets({{0, 2000}, {1, 3000}})), std::nullopt);
    h.log.clear();
    h.machine.fail("F0Md", 0x85);

    // Fan 0's mode write fails, so it is logged through releaseFailed before the release line, and
    // the fan is kept for the ticks to retry.
    controller->releaseAll(ReleaseReason::appClosed);
    EXPECT_TRUE(controller->status().manualFans.empty()) << "nothing is held any more";
    EXPECT_FALSE(h.machine.manual(1));
    EXPECT_TRUE(h.machine.manual(0)) << "the machine refused the write";
    EXPECT_EQ(h.log, (std::vector<std::string>{HelperLines::releaseFailed(0, "SMC 0x85"),
                                               HelperLines::released(ReleaseReason::appClosed)}));

    for (int tick = 0; tick < 3; ++tick) {
        h.advance(2);
        controller->tick();
    }
    EXPECT_TRUE(h.machine.manual(0));
    // The retries repeat the write without logging the failure again.
    EXPECT_EQ(h.log.size(), 2u) << "the failure is logged once";

    h.machine.fail("F0Md", std::nullopt);
    h.advance(2);
    controller->tick();
    EXPECT_FALSE(h.machine.manual(0));
    // Once the write goes through, fan 0 leaves the pending releases.
    EXPECT_TRUE(controller->releasesPending().empty());

    // A single fan given back by apply is retried the same way, and a fan held
    // again is no longer given back behind the application's back.
    h.machine.fail("F1Md", 0x85);
    EXPECT_EQ(controller->apply(targets({{0, 2000}, {1, 2000}})), "set:1:SMC 0x85");
    EXPECT_EQ(controller->apply(targets({{1, std::nullopt}})), std::nullopt);
    // The apply reports no error, yet the release of fan 1 could not be written, so fan 1 waits
    // among the pending releases.
    EXPECT_EQ(controller->releasesPending(), std::set<std::int64_t>{1});
    h.machine.fail("F1Md", std::nullopt);
    h.advance(2);
    controller->tick();
    EXPECT_FALSE(h.machine.manual(1));
    // Only fan 1 is given back by the tick; fan 0, set again by the apply above, stays held.
    EXPECT_TRUE(h.machine.manual(0));
}

TEST(FanController, ReleaseAllLogsOnlyWhenFansWereHeld) {
    Harness h;
    auto controller = h.controller();
    h.log.clear();
    // With nothing held, releaseAll writes no log line.
    controller->releaseAll(ReleaseReason::sleep);
    EXPECT_TRUE(h.log.empty());

    EXPECT_EQ(controller->apply(targets({{0, 2000}})), std::nullopt);
    controller->releaseAll(ReleaseReason::sleep);
    EXPECT_FALSE(h.machine.manual(0));
    EXPECT_EQ(h.machine.value("Ftst"), 0);
    EXPECT_EQ(h.log, std::vector<std::string>{HelperLines::released(ReleaseReason::sleep)});
}

}  // namespace
