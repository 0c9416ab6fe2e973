/*
 * Tests HelperPacer, which decides at each tick whether to send fan targets to the helper, send a
 * heartbeat or do nothing, and ManualCheck, which answers once whether an observed target settles.
 * Scripted steps give the time, targets, helper status and whether a screen is watched, and run
 * feeds them in order to one pacer, so each expected action depends on every step before it. A
 * refused step calls sendFailed right after its next, as a failed send would.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Quellis/pacer/HelperPacer.h"
#include "Quellis/pacer/ManualCheck.h"
#include "Quellis/support/IsoDate.h"
#include "tests/quellis/TestTimes.h"

// Google Test finds this printer through the enum's enclosing scope; the names are indexed by
// enumerator value, so their order has to follow the enum.
void PrintTo(HelperPacer::Action action, std::ostream* out) {
    constexpr const char* names[] = {"send", "heartbeat", "none"};
    *out << names[static_cast<int>(action)];
}

namespace {

using Action = HelperPacer::Action;

using namespace quellis_tests;

// One target for fan 0 with a fixed speed.
std::vector<FanTarget> rpm(double value) { return {{0, value}}; }
// Fan 0 with no speed, meaning control goes back to macOS.
const std::vector<FanTarget> automatic{{0, std::nullopt}};

// Only the held fans and the fuse end vary; version "2", no fuse temperature, no reverts and no
// last error are fixed.
HelperStatus status(std::vector<std::int64_t> manualFans, std::optional<Date> fuseUntil = std::nullopt) {
    return HelperStatus{"2", std::move(manualFans), fuseUntil, std::nullopt, 0, std::nullopt, "certificate"};
}

struct Step {
    double t;
    std::vector<FanTarget> targets;
    std::optional<HelperStatus> status;
    bool watched;
    Action action;
    // The helper answers this step's send with an error.
    bool refused = false;
};

// The pacer is taken by value, so a pacer passed in is copied and the caller's stays as it was.
void run(const std::vector<Step>& steps, HelperPacer pacer = {}) {
    for (const auto& step : steps) {
        EXPECT_EQ(pacer.next(step.targets, step.status, step.watched, at(step.t)), step.action) << "t = " << step.t;
        if (step.refused) pacer.sendFailed();
    }
}

const std::optional<HelperStatus> noStatus;

// Changes under 25 rpm from the last sent target wait for the 4 s heartbeat; 2435 is 35 from 2400
// and goes out at once.
TEST(HelperPacer, SmallChangesWaitForTheHeartbeat) {
    run({
        {0, rpm(2400), noStatus, false, Action::send},
        {1, rpm(2410), noStatus, false, Action::none},  // 10 below the minimum change, 1 s < 4 s
        {4, rpm(2410), noStatus, false, Action::heartbeat},
        {5, rpm(2435), noStatus, false, Action::send},  // 35 from the 2400 last sent
        {6, rpm(2435), noStatus, false, Action::none},
        {7, rpm(2460), noStatus, false, Action::send},  // exactly 25 counts
    });
}

// After a refusal the same targets go out again 4 s after the last send (0, 4, 8), even when
// watched; once taken, the heartbeat follows 4 s later at 12.
TEST(HelperPacer, RefusedTargetsGoOutAgainEveryFourSecondsUntilTaken) {
    // A write failed half-way: the helper still lists a fan as held.
    const auto partly = status({1});
    run({
        {0, rpm(2400), noStatus, false, Action::send, true},
        {1, rpm(2400), partly, false, Action::none},
        {3.9, rpm(2400), partly, true, Action::none},
        {4, rpm(2400), partly, false, Action::send, true},
        {6, rpm(2400), partly, false, Action::none},
        {8, rpm(2400), partly, false, Action::send},  // taken
        {9, rpm(2400), status({0}), false, Action::none},
        {12, rpm(2400), status({0}), false, Action::heartbeat},
        // A new command after a refusal is not held back by it.
        {13, rpm(3000), status({0}), false, Action::send, true},
        {14, rpm(3600), status({0}), false, Action::send, true},
        {15, rpm(3600), status({0}), false, Action::none},
        {18, rpm(3600), status({0}), false, Action::send},
        {19, rpm(3600), status({0}), false, Action::none},
    });
}

TEST(HelperPacer, AFreshPacerForgetsARefusal) {
    HelperPacer pacer;
    EXPECT_EQ(pacer.next(rpm(2400), noStatus, false, at(0)), Action::send);
    pacer.sendFailed();
    EXPECT_TRUE(pacer.unsent());
    pacer.reset();
    EXPECT_FALSE(pacer.unsent());
    EXPECT_EQ(pacer.next(rpm(2400), noStatus, false, at(1)), Action::send);
    // After reset the same targets count as new and are sent, and a status holding fan 0 then lets
    // the pacer rest.
    EXPECT_EQ(pacer.next(rpm(2400), status({0}), false, at(2)), Action::none);
}

TEST(HelperPacer, StatusWithoutHeldFansResendsUntilItListsThem) {
    const auto holding = status({0});
    const auto released = status({});
    // A status listing no held fans causes a send on every step; once fan 0 is held, the next
    // action is the heartbeat 4 s after the send at 2.
    run({
        {0, rpm(2400), noStatus, false, Action::send},
        {1, rpm(2400), released, false, Action::send},
        {2, rpm(2400), released, false, Action::send},
        {3, rpm(2400), holding, false, Action::none},
        {5, rpm(2400), holding, false, Action::none},
        {6, rpm(2400), holding, false, Action::heartbeat},
    });
}

TEST(HelperPacer, AHoldingFuseSlowsChangedCommandsToTheHeartbeatPace) {
    // A status with a fuse end but no held fans.
    const auto fused = status({}, at(60));
    // While the fuse holds, a changed target waits until 4 s after the last send, as a heartbeat
    // would.
    run({
        {0, rpm(2400), noStatus, false, Action::send},
        {2, rpm(3000), fused, false, Action::none},
        {3, rpm(2400), fused, false, Action::none},  // the same as sent: the empty fan list alone does not count
        {4, rpm(3000), fused, false, Action::send},
        {8, rpm(3000), fused, false, Action::heartbeat},
        {61, rpm(3000), status({}, at(60)), false, Action::send},  // the fuse ran out, the helper holds nothing
    });
}

TEST(HelperPacer, BackToMacOSIsSentUntilTheHelperHoldsNothing) {
    // The heartbeat comes 15 s after the last send while unwatched, but 3 s after when a screen is
    // watched.
    run({
        {0, rpm(2400), noStatus, false, Action::send},
        {1, automatic, status({0}), false, Action::send},  // the last targets had an rpm
        {2, automatic, status({0}), false, Action::send},  // the status still lists a fan
        {3, automatic, status({}), false, Action::none},
        {16, automatic, status({}), false, Action::none},
        {17, automatic, status({}), false, Action::heartbeat},  // 15 s without a screen
        {19, automatic, status({}), true, Action::none},
        {20, automatic, status({}), true, Action::heartbeat},  // 3 s with one
    });
}

TEST(HelperPacer, FreshPacersActAtOnce) {
    // A fresh pacer acts on its first tick: a heartbeat for automatic or empty targets, a send for
    // a speed even if the status already holds the fan.
    run({{0, automatic, noStatus, false, Action::heartbeat}});
    run({{0, {}, noStatus, true, Action::heartbeat}});  // no fans at all
    run({{0, rpm(2400), status({0}), false, Action::send}});
    // Even a clock far before the epoch is long after the distant past.
    run({{-1e9, automatic, noStatus, false, Action::heartbeat}});
    HelperPacer used;
    used.next(rpm(2400), noStatus, false, at(0));
    used.reset();
    EXPECT_FALSE(used.lastTargets());
    // Reset also returns the last contact to the distant past, so the next tick acts at once.
    EXPECT_EQ(used.lastContact(), distantPast);
    run({{1, rpm(2400), noStatus, false, Action::send}}, used);
}

// Going from 3600 to 0 makes the pacer send a heartbeat at once, and the 4 s pace then runs from
// 0.
TEST(HelperPacer, AClockSetBackKeepsContact) {
    // An hour back: without contact the helper's watchdog would release the fans.
    run({
        {3600, rpm(2400), noStatus, false, Action::send},
        {0, rpm(2400), status({0}), false, Action::heartbeat},
        {2, rpm(2400), status({0}), false, Action::none},
        {4, rpm(2400), status({0}), false, Action::heartbeat},
    });
}

TEST(HelperPacer, Differ) {
    struct Case {
        std::vector<FanTarget> a, b;
        bool differ;
    };
    // Speeds differ from 25 rpm apart in either direction; a different fan count or index, or
    // speed against none, also differs, and NaN differs even from NaN.
    const Case cases[] = {
        {rpm(2400), rpm(2424.9), false}, {rpm(2400), rpm(2425), true},
        {rpm(2425), rpm(2400), true},    {rpm(2400), {{0, 2400}, {1, 2400}}, true},
        {rpm(2400), automatic, true},    {automatic, automatic, false},
        {rpm(2400), {{1, 2400}}, true},  {{}, {}, false},
        {rpm(NAN), rpm(2400), true},     {rpm(NAN), rpm(NAN), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HelperPacer::differ(c.a, c.b), c.differ)
            << testing::PrintToString(c.a.size()) << " " << (c.a.empty() ? -1 : c.a[0].rpm.value_or(-1)) << " vs "
            << (c.b.empty() ? -1 : c.b[0].rpm.value_or(-1));
    }
}

// observe is called every 2 s from 0 with the target the function gives.
std::vector<std::pair<double, bool>> answers(double (*target)(double), ManualCheck& check, double until = 80) {
    std::vector<std::pair<double, bool>> given;
    for (double t = 0; t <= until; t += 2) {
        // Only ticks on which observe gives an answer are recorded, with their time.
        if (const auto answer = check.observe(target(t), at(t))) given.emplace_back(t, *answer);
    }
    return given;
}

TEST(ManualCheck, AnswersOnceWhetherTheTargetSettles) {
    struct Case {
        const char* name;
        double (*target)(double);
        std::vector<std::pair<double, bool>> answers;
    };
    // A constant target answers true at 14; 2600 is more than 5 % above 2400 and delays the answer
    // to 18; 2520 is exactly 5 % and does not; a 10 % jump every 6 s ends in false at 62.
    const Case cases[] = {
        {"constant", [](double) { return 2400.0; }, {{14, true}}},
        {"a step at 8 s", [](double t) { return t < 8 ? 2400.0 : 2600.0; }, {{18, true}}},
        {"exactly 5 %", [](double t) { return t < 8 ? 2400.0 : 2520.0; }, {{14, true}}},
        {"a jump every 6 s", [](double t) { return 2400.0 * std::pow(1.1, std::floor(t / 6)); }, {{62, false}}},
    };
    for (const auto& c : cases) {
        ManualCheck check;
        EXPECT_EQ(answers(c.target, check), c.answers) << c.name;
        EXPECT_TRUE(check.done());
    }
}

TEST(ManualCheck, ResetRestartsTheObservationButNotTheAnswer) {
    ManualCheck check;
    EXPECT_FALSE(check.observe(2400, at(0)));
    check.reset();
    // Observed afresh from 10 s on: the answer comes more than 12 s after that.
    EXPECT_FALSE(check.observe(2400, at(10)));
    // Exactly 12 s after 10 is not enough; 24 is the first tick past it.
    EXPECT_FALSE(check.observe(2400, at(22)));
    EXPECT_EQ(check.observe(2400, at(24)), true);
    check.reset();
    EXPECT_FALSE(check.observe(2400, at(30)));
    // After an answer has been given, reset does not bring another.
    EXPECT_FALSE(check.observe(2400, at(100)));
}

}  // namespace
