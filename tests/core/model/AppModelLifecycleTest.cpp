// Start, stop, sleep and wake of the model, the "launch" event and the
// preview model's sample data.

#include <gtest/gtest.h>

#include <QTimer>
#include <cmath>

#include "ModelWorld.h"
#include "Quellis/l10n/L10n.h"

namespace morvane::modeltest {
namespace {

// Settings are written before the model is made, so start reads them from the world's settings
// file.
TEST(AppModelStart, RunsItsStepsInOrderAndOnlyOnce) {
    ModelWorld world;
    Settings settings;
    settings.onboardingDone = true;
    world.writeSettings(settings);
    auto services = world.services();
    std::vector<std::string> steps;
    // The trace hook records the name of each start step as it runs, which lets the order be
    // checked without looking inside the model.
    services.trace = [&](std::string_view step) { steps.emplace_back(step); };
    AppModel model(false, services);

    ASSERT_TRUE(startAndRead(model));
    // Start runs fourteen steps in this fixed order, with the SMC opened and the timer made last.
    EXPECT_EQ(steps, (std::vector<std::string>{"fonts", "appearance", "telemetry", "uncleanExit", "runningBuild",
                                               "updater", "helper", "power", "watchers", "hotKey", "notifications",
                                               "sleepWake", "smc", "timer"}));
    // What the steps did.
    EXPECT_EQ(UserDefaults(world.defaultsFile()).integer(UserDefaults::runningBuild), 57);
    EXPECT_NE(model.updater().timer(), nullptr);
    EXPECT_EQ(world.helper.count(FanHelperProtocol::helloSelector), 1u);
    EXPECT_NE(model.hotKey(), nullptr);
    EXPECT_EQ(world.center->requests, 1);
    EXPECT_TRUE(model.hasReaders());
    ASSERT_NE(model.timer(), nullptr);
    // world.ticks.current() is the tick timer the world last handed out. It must be the same
    // object the model holds.
    EXPECT_EQ(world.ticks.current(), model.timer());

    // A second start is a no-op: no trace step and no second hello to the helper.
    model.start();
    EXPECT_EQ(steps.size(), 14u) << "a second start ran again";
    EXPECT_EQ(world.helper.count(FanHelperProtocol::helloSelector), 1u);
}

// A preview model's start returns before the first step: no trace call, no timer and no helper
// call.
TEST(AppModelStart, APreviewModelNeverStarts) {
    ModelWorld world;
    auto services = world.services();
    bool ran = false;
    services.trace = [&](std::string_view) { ran = true; };
    AppModel model(true, services);
    model.start();
    EXPECT_FALSE(ran);
    EXPECT_EQ(model.timer(), nullptr);
    EXPECT_TRUE(world.helper.calls().empty());
}

// A runningBuild mark left in the defaults file counts as a crashed run. Only a whole JSON number
// is reported, as one unclean_exit event with that build. A missing mark, a string, a fraction or
// a boolean produce nothing.
TEST(AppModelStart, AMarkLeftByACrashedRunIsReportedOnce) {
    struct Case {
        std::optional<Json> mark;  // as the defaults file holds it
        std::vector<Json> events;
    };
    for (const auto& [mark, events] : std::vector<Case>{
             {1234, {{{"build", 1234}}}},
             {std::nullopt, {}},
             {"1234", {}},  // not a whole number: ignored
             {1.5, {}},
             {true, {}},
         }) {
        ModelWorld world;
        // The defaults file is written by hand as JSON before any model exists, which is how a run
        // that never stopped leaves it.
        if (mark) std::ofstream(world.defaultsFile()) << Json{{"runningBuild", *mark}}.dump();
        {
            AppModel model(false, world.services());
            model.start();
            // The inner block destroys the model before the checks, so the events and the defaults
            // file are read after its whole life.
            model.stop();
        }
        EXPECT_EQ(world.events("unclean_exit"), events) << (mark ? mark->dump() : "none");
        // A clean stop removes the mark, so integer() reads as false afterwards.
        EXPECT_FALSE(UserDefaults(world.defaultsFile()).integer(UserDefaults::runningBuild)) << "a clean stop";

        // After the clean stop, a new start reports nothing.
        AppModel again(false, world.services());
        again.start();
        EXPECT_EQ(world.events("unclean_exit"), events);
        again.stop();
    }
}

// The build comes from CFBundleVersion as a string of a whole number. An optional sign is accepted
// ("+7" gives 7, "-3" gives -3). A fraction, the empty string, a missing key or a number too large
// for 64 bits records 0.
TEST(AppModelStart, RecordsTheRunningBuild) {
    struct Case {
        std::optional<Json> version;
        std::int64_t build;
    };
    for (const auto& [version, build] : std::vector<Case>{
             {"57", 57}, {"1.2", 0}, {"", 0}, {std::nullopt, 0}, {"+7", 7}, {"-3", -3}, {"99999999999999999999", 0}}) {
        ModelWorld world;
        world.bundle = BundleInfo(version ? Json{{"CFBundleVersion", *version}} : Json::object());
        AppModel model(false, world.services());
        model.start();
        EXPECT_EQ(UserDefaults(world.defaultsFile()).integer(UserDefaults::runningBuild), build)
            << (version ? version->dump() : "missing");
    }
}

// In this world opening the SMC fails. The error is shown, yet the tick timer is still made and
// current, and no readers exist.
TEST(AppModelStart, WithoutAnSMCTheErrorIsShownAndTheTimerStillRuns) {
    ModelWorld world("");
    AppModel model(false, world.services());
    model.start();
    // The SMC is opened off the main thread, so the error only appears after a wait.
    ASSERT_TRUE(spinUntil([&] { return model.smcError().has_value(); }));
    // The shown text is the localized "error.smc" message with the IOKit error put in as its
    // "error" parameter.
    EXPECT_EQ(*model.smcError(), L10n::text("error.smc", {{"error", "IOKit 0xE00002F0"}}));
    ASSERT_NE(model.timer(), nullptr);
    EXPECT_EQ(world.ticks.current(), model.timer());
    EXPECT_FALSE(model.hasReaders());
    // The reading thread records the error after it handed it to the main thread.
    ASSERT_TRUE(spinUntil([&] { return !world.events("error").empty(); }));
    EXPECT_EQ(world.events("error"), (std::vector<Json>{{{"place", "smc_open"}, {"message", "IOKit 0xE00002F0"}}}));
    // Without readers, no launch event follows even 10 s later.
    world.scheduler.advance(Seconds(10));
    EXPECT_TRUE(world.events("launch").empty());
    model.tick();  // returns at once
    // The tick reads nothing, so the history stays empty.
    EXPECT_TRUE(model.history().empty());
}

// The launch event fires exactly 3 s after the first reading: there is nothing at 2.9 s and one
// event at 3.0 s. Both a machine with two fans and one with none are tried.
TEST(AppModelStart, TheLaunchEventFollowsTheReadersAfterThreeSeconds) {
    struct Case {
        std::string machine;
        Json fans, min, max;
    };
    for (const auto& [machine, fans, min, max] :
         std::vector<Case>{{"two-fan-laptop", 2, 1200.0, 5779.0}, {"fanless-laptop", 0, 0, 0}}) {
        ModelWorld world(machine);
        Settings settings;
        settings.rules.enabled = true;
        settings.chosenProfileID = "cool";
        world.writeSettings(settings);
        AppModel model(false, world.services());
        ASSERT_TRUE(startAndRead(model));
        world.scheduler.advance(Seconds(2.9));
        EXPECT_TRUE(world.events("launch").empty());
        world.scheduler.advance(Seconds(0.1));
        const auto events = world.events("launch");
        ASSERT_EQ(events.size(), 1u) << machine;
        const auto& launch = events[0];
        // The event has exactly nine keys.
        EXPECT_EQ(launch.size(), 9u);
        EXPECT_EQ(launch["fans"], fans);
        // Whole numbers without fans, the first fan's range as numbers with them.
        EXPECT_EQ(launch["min"].dump(), min.dump()) << machine;
        EXPECT_EQ(launch["max"].dump(), max.dump()) << machine;
        EXPECT_EQ(launch["helper"], "ready");
        EXPECT_EQ(launch["profile"], "cool");
        EXPECT_EQ(launch["rules"], true);
        EXPECT_EQ(launch["lang"], L10n::current());
        std::vector<std::string> groups;
        // The expected groups are the ids of the snapshot's groups, in the snapshot's order.
        for (const auto group : model.snapshot().groups()) groups.emplace_back(SensorGroup(group).id());
        EXPECT_EQ(launch["groups"], Json(groups));
        // Only the type is checked, because the sensor count depends on the machine.
        EXPECT_EQ(launch["smcSensors"].is_number_integer(), true);
    }
}

// A chosen custom profile is reported as "custom", not by its id "mine". A helper that is not
// installed is reported as the text "missing".
TEST(AppModelStart, TheLaunchEventNamesACustomProfileAndTheHelperStateAsText) {
    ModelWorld world;
    world.setHelperInstalled(false);
    Settings settings;
    settings.customProfiles = {{"mine", "Mine", ProfileMode::fixed(40), false}};
    settings.chosenProfileID = "mine";
    world.writeSettings(settings);
    AppModel model(false, world.services());
    ASSERT_TRUE(startAndRead(model));
    world.scheduler.advance(Seconds(3));
    const auto events = world.events("launch");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["profile"], "custom");
    EXPECT_EQ(events[0]["helper"], "missing");
}

// With "max" chosen, exactly one apply goes out at start. Stop then drops the timer, sends one
// releaseAll and clears the runningBuild mark.
TEST(AppModelStop, HandsTheFansBackAndClearsTheMark) {
    ModelWorld world;
    Settings settings;
    settings.chosenProfileID = "max";
    world.writeSettings(settings);
    AppModel model(false, world.services());
    ASSERT_TRUE(startAndRead(model));
    ASSERT_EQ(world.helper.applied().size(), 1u);
    model.stop();
    EXPECT_EQ(model.timer(), nullptr);
    EXPECT_EQ(world.helper.count(FanHelperProtocol::releaseAllSelector), 1u);
    EXPECT_FALSE(UserDefaults(world.defaultsFile()).integer(UserDefaults::runningBuild));
}

// With a release wait of zero and a helper that never answers, stop must not block. It still sends
// the release once and clears the mark.
TEST(AppModelStop, ASilentHelperDoesNotHoldItUp) {
    ModelWorld world;
    world.releaseWait = std::chrono::milliseconds(0);
    AppModel model(false, world.services());
    ASSERT_TRUE(startAndRead(model));
    ASSERT_TRUE(model.helper().state().isReady());
    world.helper.answers = false;
    // The helper never answers the release: stop ends at the wait's limit and
    // still does the rest of its work.
    model.stop();
    EXPECT_EQ(world.helper.count(FanHelperProtocol::releaseAllSelector), 1u);
    EXPECT_FALSE(UserDefaults(world.defaultsFile()).integer(UserDefaults::runningBuild));
}

// While the helper is missing, sleep only sets the sleeping flag and makes no helper call at all.
TEST(AppModelSleep, WithTheHelperMissingOnlyTheFlagChanges) {
    ModelWorld world;
    world.setHelperInstalled(false);
    AppModel model(false, world.services());
    ASSERT_TRUE(startAndRead(model));
    ASSERT_EQ(model.helper().state(), HelperState::missing());
    model.systemWillSleep();
    EXPECT_TRUE(model.sleeping());
    EXPECT_TRUE(world.helper.calls().empty());

    world.setHelperInstalled(true);
    // Wake checks the helper again with one hello. Its answer arrives as a posted event, so the
    // state is ready only after the events are delivered.
    model.systemDidWake();
    EXPECT_FALSE(model.sleeping());
    EXPECT_EQ(world.helper.count(FanHelperProtocol::helloSelector), 1u);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(model.helper().state().isReady());
}

// A preview model is filled with fixed sample data and ignores the settings file, which here
// chooses "max". Its defaults choose "balanced" with two app rules, and it commands 31 %.
TEST(AppModelPreview, HoldsTheSampleData) {
    ModelWorld world;
    Settings stored;
    stored.chosenProfileID = "max";
    world.writeSettings(stored);
    const auto before = world.clock.now();
    AppModel model(true, world.services());

    EXPECT_EQ(model.fans().size(), 2u);
    EXPECT_EQ(model.fans()[1], (FanState{1, 3745, 2317, 6800, 3720, true}));
    EXPECT_EQ(model.snapshot().readings.size(), 13u);
    EXPECT_EQ(model.snapshot().value(SensorGroup::hottest), 71.4);
    EXPECT_EQ(model.settings().chosenProfileID, "balanced") << "a preview reads no settings file";
    EXPECT_EQ(model.settings().rules.apps.size(), 2u);
    EXPECT_EQ(model.settings().rules.onBattery, "system");
    EXPECT_EQ(model.activeProfileID(), "balanced");
    EXPECT_EQ(model.command(), FanCommand::percent(31));

    const auto& history = model.history();
    ASSERT_EQ(history.size(), 300u);
    // The 300 points lie 2 s apart and end 2 s before the model was made: from now minus 600 s to
    // now minus 2 s.
    EXPECT_EQ(history.back().date, before - std::chrono::seconds(2));
    EXPECT_EQ(history.front().date, before - std::chrono::seconds(600));
    // w rebuilds the sample temperature: a slow sine gives a load u between 0 and 1.2, mapped onto
    // 48 to 74.4 °C, plus a ripple of ±1.5 °C. At i = 180 the slow sine sits near its low point,
    // so u is about 0.00015 and the value is about 48 − 1.5 = 46.5.
    const auto w = [](int i, double extra) {
        const double u = std::clamp(std::sin(i / 38.0) * 0.5 + 0.5 + extra, 0.0, 1.2);
        return u * 22 + 48 + std::sin(i / 3.7) * 1.5;
    };
    EXPECT_DOUBLE_EQ(*history[180].hottest, w(180, 0));
    // From index 181 on the load carries an extra 0.35, and the GPU value is always 6 °C under the
    // hottest one.
    EXPECT_DOUBLE_EQ(*history[181].hottest, w(181, 0.35));
    EXPECT_DOUBLE_EQ(*history[181].gpu, w(181, 0.35) - 6);
    for (const auto& point : history) {
        const double hot = *point.hottest;
        // Below 60 °C the sample fan is off. Above that it rises linearly from 2317 rpm at 60 °C
        // to 6800 rpm at 96 °C; for example 78 °C gives 18/36·4483 + 2317 = 4558.5 rpm.
        EXPECT_DOUBLE_EQ(point.rpm, hot < 60 ? 0 : (hot - 60) / 36 * 4483 + 2317);
    }

    // Its settings changes are never saved.
    auto settings = model.settings();
    settings.menuBar = MenuBarDisplay::both;
    model.setSettings(settings);
    EXPECT_EQ(model.settings().menuBar, MenuBarDisplay::both);
    // The file on disk still holds "max", proof that setSettings on a preview wrote nothing.
    EXPECT_EQ(SettingsStore::read(world.settingsFile()).chosenProfileID, "max");
}

}  // namespace
}  // namespace morvane::modeltest
