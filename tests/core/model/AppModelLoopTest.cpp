// The model's reading tick, evaluation, timer, watchers and menu-bar text on
// an in-process two-fan machine (fan ranges 1200...5779 and 1200...6241).

#include <gtest/gtest.h>

#include <QPointer>
#include <atomic>
#include <cmath>

#include "ModelWorld.h"
#include "Quellis/l10n/L10n.h"
#include "Quellis/profiles/BuiltInProfiles.h"

namespace morvane::modeltest {
namespace {

// Builds a custom, fixed-percentage profile with the given id, for choosing by id in the tests
// below.
Profile fixedProfile(std::string id, double percent) {
    return {std::move(id), "Fixed", ProfileMode::fixed(percent), false};
}

// A curve that starts at any temperature a machine has: running after the 4 s start delay.
Profile eagerCurve(std::string id) {
    // The curve is flat at 40 % over 0 to 100 °C, so any reading yields 40 % once the curve is
    // allowed to drive.
    return {std::move(id), "Curve", ProfileMode::curve(FanCurve(SensorGroup::hottest, {{0, 40}, {100, 40}}, 3)), false};
}

class AppModelLoop : public testing::Test {
protected:
    // A model started on the machine with its first reading, the helper ready.
    std::unique_ptr<AppModel> started(Settings settings = Settings()) {
        world.writeSettings(settings);
        auto model = std::make_unique<AppModel>(false, world.services());
        EXPECT_TRUE(startAndRead(*model));
        // Start alone can leave the helper check pending, so this waits until the helper is ready
        // before handing the model out.
        EXPECT_TRUE(spinUntil([&] { return model->helper().state().isReady(); }));
        return model;
    }
    // Only the chosen id changes. setSettings takes effect at once: the tests see the new command
    // without a tick.
    void choose(AppModel& model, const std::string& id) {
        auto settings = model.settings();
        settings.chosenProfileID = id;
        model.setSettings(settings);
    }
    // Ticks every step seconds of the clock, n times.
    void run(AppModel& model, int n, double step = 2) {
        for (int i = 0; i < n; ++i) {
            // The clock moves before each tick, so every reading gets a later date and the 4 s
            // pacing can be measured in clock time.
            world.clock.advance(Seconds(step));
            tickAndRead(model);
        }
    }

    ModelWorld world;
};

// AppModel::targets maps a percentage linearly into each fan's range, clamps it at both ends and
// rounds half away from zero. For example, 50 % of 1200 to 6000 gives 3600, and 50 % of 1000 to
// 2001 gives 1500.5, which becomes 1501. No percentage still gives one entry per fan, with no
// speed.
TEST_F(AppModelLoop, PercentagesBecomeOneTargetPerFanWithinItsRange) {
    const std::vector<FanState> fans{{0, 2000, 1200, 6000, 0, false}, {1, 2000, 1000, 2001, 0, false}};
    struct Case {
        std::optional<double> percent;
        std::optional<double> first, second;
    };
    for (const auto& [percent, first, second] : std::vector<Case>{{150, 6000, 2001},
                                                                  {-10, 1200, 1000},
                                                                  {50, 3600, 1501},  // 1500.5 away from zero
                                                                  {100, 6000, 2001},
                                                                  {std::nullopt, std::nullopt, std::nullopt}}) {
        const auto targets = AppModel::targets(fans, percent);
        ASSERT_EQ(targets.size(), 2u);
        EXPECT_EQ(targets[0], (FanTarget{0, first})) << percent.value_or(-1);
        EXPECT_EQ(targets[1], (FanTarget{1, second})) << percent.value_or(-1);
    }
}

TEST_F(AppModelLoop, AFixedProfileDrivesBothFansThroughTheHelper) {
    Settings settings;
    settings.customProfiles = {fixedProfile("half", 50)};
    auto model = started(settings);
    world.helper.clear();
    choose(*model, "half");

    EXPECT_EQ(model->activeProfileID(), "half");
    EXPECT_EQ(model->command(), FanCommand::percent(50));
    const auto applied = world.helper.applied();
    ASSERT_EQ(applied.size(), 1u);
    // 50 % of 1200 to 5779 is 3489.5, which becomes 3490; 50 % of 1200 to 6241 is 3720.5, which
    // becomes 3721.
    EXPECT_EQ(applied[0], (std::vector<FanTarget>{{0, 3490}, {1, 3721}}));
    // The status follows every apply.
    EXPECT_EQ(world.helper.count(FanHelperProtocol::statusSelector), 1u);

    // Unchanged targets within 4 s: nothing; after 4 s a heartbeat.
    run(*model, 1, 1);
    EXPECT_EQ(world.helper.applied().size(), 1u);
    EXPECT_EQ(world.helper.count(FanHelperProtocol::statusSelector), 1u);
    // At 4 s since the last contact the unchanged targets are not applied again; a status request
    // serves as the sign of life instead.
    run(*model, 1, 3);
    EXPECT_EQ(world.helper.applied().size(), 1u);
    EXPECT_EQ(world.helper.count(FanHelperProtocol::statusSelector), 2u);
}

TEST_F(AppModelLoop, ARefusedApplyIsSentAgainEveryFourSecondsUntilTaken) {
    Settings settings;
    settings.customProfiles = {fixedProfile("full", 100), fixedProfile("half", 50)};
    settings.chosenProfileID = "full";
    auto model = started(settings);
    // One tick lets the helper's status show both fans under manual control before the fault is
    // set up.
    run(*model, 1, 1);
    ASSERT_EQ(world.helper.status.manualFans, (std::vector<std::int64_t>{0, 1}));

    // A fan key that cannot be written: the helper answers the apply with an
    // error and still holds both fans at full speed.
    world.helper.applyError = "set:0:0x85";
    world.helper.clear();
    choose(*model, "half");
    // The error answer arrives as a posted event, so lastError is only set after the events are
    // delivered.
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(world.helper.applied().size(), 1u);
    ASSERT_TRUE(model->helper().lastError());
    run(*model, 1, 1);
    // After 1 + 2 = 3 s there is no resend yet, and the next 1 s reaches 4 s, where the refused
    // targets go out again.
    run(*model, 1, 2);
    EXPECT_EQ(world.helper.applied().size(), 1u) << "resent sooner than every 4 s";
    run(*model, 1, 1);
    EXPECT_EQ(world.helper.applied().size(), 2u) << "a refused apply was taken for sent";

    // The fault clears: the next resend is taken, and only heartbeats follow.
    world.helper.applyError.reset();
    // The first of two 2 s ticks reaches the next 4 s mark, and that resend is taken; once it has
    // been taken, lastError clears.
    run(*model, 2, 2);
    ASSERT_EQ(world.helper.applied().size(), 3u);
    EXPECT_EQ(world.helper.applied().back(), (std::vector<FanTarget>{{0, 3490}, {1, 3721}}));
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(model->helper().lastError());
    const auto statuses = world.helper.count(FanHelperProtocol::statusSelector);
    // Four ticks of 2 s span 8 s and bring no apply, only two heartbeats: one every 4 s.
    run(*model, 4, 2);
    EXPECT_EQ(world.helper.applied().size(), 3u);
    EXPECT_EQ(world.helper.count(FanHelperProtocol::statusSelector), statuses + 2);
}

TEST_F(AppModelLoop, FansThatCannotBeReadShowAsFailedAndGetNoCommandUntilTheyReadAgain) {
    Settings settings;
    settings.chosenProfileID = "max";
    auto model = started(settings);
    ASSERT_EQ(model->command(), FanCommand::percent(100));
    ASSERT_TRUE(std::isfinite(model->fans().at(0).rpm));
    const auto applied = world.helper.applied().size();
    const auto statuses = world.helper.count(FanHelperProtocol::statusSelector);

    // Once the machine is gone, every read fails. The model shows the error, marks each fan's
    // values unknown (NaN) and not manual, and prints "-" in the menu bar.
    world.machineGone();
    run(*model, 3);
    ASSERT_TRUE(model->smcError().has_value()) << "the failure is shown, not zeros";
    EXPECT_EQ(*model->smcError(), "Cannot read the SMC: IOKit 0xE00002C0");
    ASSERT_EQ(model->fans().size(), 2u);
    for (const FanState& fan : model->fans()) {
        EXPECT_TRUE(std::isnan(fan.rpm) && std::isnan(fan.minimum) && std::isnan(fan.maximum)) << "not known";
        EXPECT_FALSE(fan.manual);
    }
    EXPECT_EQ(model->menuBarText(), "-");
    EXPECT_EQ(world.helper.applied().size(), applied) << "no target from readings that failed";
    EXPECT_EQ(world.helper.count(FanHelperProtocol::statusSelector), statuses)
        << "no sign of life either: the helper's watchdog gives the fans back";

    world.machineBack();
    // One good reading clears the error and gives real speeds again. A few more ticks are needed
    // before the helper hears from the model again.
    run(*model, 1);
    EXPECT_EQ(model->smcError(), std::nullopt);
    EXPECT_TRUE(std::isfinite(model->fans().at(0).rpm));
    run(*model, 3);
    EXPECT_GT(world.helper.count(FanHelperProtocol::statusSelector) + world.helper.applied().size(), statuses + applied)
        << "driven again";
}

// The interval comes out as 5 s with the system command or a fixed profile, 2 s while a curve
// drives and 1 s once anything watches. The timer is only replaced when the interval actually
// changes.
TEST_F(AppModelLoop, TheIntervalFollowsWatchersAndADrivingCurve) {
    Settings settings;
    settings.customProfiles = {eagerCurve("curve"), fixedProfile("fixed", 30)};
    auto model = started(settings);
    ASSERT_NE(model->timer(), nullptr);
    EXPECT_EQ(model->timerInterval(), 5);  // system
    EXPECT_EQ(model->timer()->interval(), 5);

    choose(*model, "curve");
    // The curve's start delay keeps the system command at first, and a tick 1 s later keeps it
    // too.
    EXPECT_EQ(model->command(), FanCommand::system());  // the start delay holds
    const int made = world.ticks.made();
    run(*model, 1, 1);
    EXPECT_EQ(model->command(), FanCommand::system());
    EXPECT_EQ(world.ticks.made(), made) << "made again although the interval stayed";
    // Two more ticks of 2 s take the clock past the delay. The curve then drives at 40 %, and
    // exactly one new timer is made with the 2 s interval.
    run(*model, 2);
    ASSERT_EQ(model->command(), FanCommand::percent(40));
    EXPECT_EQ(model->timerInterval(), 2);
    EXPECT_EQ(world.ticks.made(), made + 1);
    EXPECT_EQ(world.ticks.current(), model->timer()) << "the timer with the old interval still runs";
    EXPECT_EQ(model->timer()->interval(), 2);

    choose(*model, "fixed");
    EXPECT_EQ(model->command(), FanCommand::percent(30));
    EXPECT_EQ(model->timerInterval(), 5) << "a percentage, but no curve";

    model->setWatching("main", true);
    EXPECT_EQ(model->timerInterval(), 1);
    EXPECT_EQ(model->timer()->interval(), 1);
}

// The timer fires on the model's read queue. The reading is handed to the main thread as a posted
// event, so the history grows only when posted events are delivered.
TEST_F(AppModelLoop, TheTimerReadsOnTheReadQueueAndOnlyTheResultGoesToTheMainThread) {
    auto model = started();
    const auto* timer = world.ticks.current();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(&timer->queue(), &model->readQueue());
    const auto readings = model->history().size();

    world.clock.advance(Seconds(5));
    timer->fire();
    EXPECT_EQ(model->history().size(), readings) << "applied off the main thread";
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(model->history().size(), readings + 1);
    EXPECT_EQ(model->history().back().date, world.clock.now());
}

// With the SMC never opened, a timer fire and the delivery of posted events add nothing to the
// history.
TEST(AppModelWithoutAnSMC, TimerFiresReadNothing) {
    ModelWorld closed("");
    AppModel without(false, closed.services());
    without.start();
    ASSERT_TRUE(spinUntil([&] { return without.smcError().has_value(); }));
    closed.ticks.current()->fire();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(without.history().empty());
}

// A real TickTimer with a 1 ms interval uses Qt::CoarseTimer and runs its callback on the given
// queue every time.
TEST(TickTimer, TheRealOneFiresOnItsQueueUntilDropped) {
    SerialQueue queue("tick-timer-test");
    std::atomic<int> fires = 0;
    std::atomic<bool> offQueue = false;
    auto timer = TickTimer::onQueue(queue, 0.001, [&] {
        if (!queue.isCurrent()) offQueue = true;
        ++fires;
    });
    EXPECT_EQ(timer->interval(), 0.001);
    EXPECT_EQ(timer->timerType(), Qt::CoarseTimer);
    ASSERT_TRUE(spinUntil([&] { return fires >= 2; }));
    EXPECT_FALSE(offQueue);
    timer.reset();
    // Dropping the timer and then syncing the queue lets any fire already queued finish before the
    // count is taken.
    queue.sync([] {});
    const int dropped = fires;
    // Whatever was due is past once the queue ran what came after the drop.
    queue.sync([] {});
    EXPECT_EQ(fires, dropped);
}

// The first watcher shortens the interval to 1 s, announces once and queues one immediate reading
// on the read queue. Syncing the queue and delivering the posted events shows exactly one new
// point.
TEST_F(AppModelLoop, WatchingFromNoneTicksAndAnnouncesOnce) {
    auto model = started();
    Announcements announced(*model);
    const auto readings = model->history().size();

    model->setWatching("main", true);
    EXPECT_EQ(model->timerInterval(), 1);
    EXPECT_EQ(announced.count(), 1);
    model->readQueue().sync([] {});
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(model->history().size(), readings + 1) << "no fresh reading at once";

    const int made = world.ticks.made();
    announced.clear();
    // A second watcher changes nothing: no announcement, no new timer, no extra reading.
    model->setWatching("menu", true);
    model->readQueue().sync([] {});
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(announced.count(), 0);
    EXPECT_EQ(world.ticks.made(), made);
    EXPECT_EQ(model->history().size(), readings + 1);

    // The timer stays while "menu" still watches. Only when the last watcher leaves does the
    // interval return to 5 s.
    model->setWatching("main", false);
    EXPECT_EQ(world.ticks.made(), made);
    model->setWatching("menu", false);
    EXPECT_EQ(model->timerInterval(), 5);
    EXPECT_TRUE(model->watchers().empty());
}

// Before start there is no timer, so setWatching only records the name and announces nothing.
TEST_F(AppModelLoop, WatchingBeforeStartOnlyChangesTheSet) {
    auto model = std::make_unique<AppModel>(false, world.services());
    Announcements announced(*model);
    model->setWatching("main", true);
    EXPECT_EQ(model->watchers(), (std::set<std::string>{"main"}));
    EXPECT_EQ(model->timer(), nullptr);
    EXPECT_EQ(announced.count(), 0);
}

// Unwatched, three ticks of unchanged readings announce nothing. Once a watcher is set, each tick
// announces at least once.
TEST_F(AppModelLoop, ReadingsAreAnnouncedOnlyWhileWatched) {
    auto model = started();
    Announcements announced(*model);
    run(*model, 3);
    EXPECT_EQ(announced.count(), 0) << "an idle model announces only real changes";
    model->setWatching("menu", true);
    announced.clear();
    run(*model, 2);
    EXPECT_GE(announced.count(), 2);
}

TEST_F(AppModelLoop, TheHistoryKeepsTheLast600Readings) {
    auto model = started();
    const auto first = model->history().front().date;
    for (int i = 0; i < 605; ++i) {
        world.clock.advance(Seconds(1));
        tickAndRead(*model);
    }
    // The first reading plus 605 ticks makes 606 points. The oldest six are dropped, so the front
    // is 6 s after the first date.
    ASSERT_EQ(model->history().size(), 600u);
    EXPECT_EQ(model->history().front().date, first + std::chrono::seconds(6));
    EXPECT_EQ(model->history().back().date, world.clock.now());
    const auto& last = model->history().back();
    EXPECT_EQ(last.hottest, model->snapshot().value(SensorGroup::hottest));
    // A point's rpm is the mean of the two fans' speeds.
    EXPECT_DOUBLE_EQ(last.rpm, (model->fans()[0].rpm + model->fans()[1].rpm) / 2);
}

TEST_F(AppModelLoop, WhileSleepingTheProfileFollowsTheRulesButNothingIsSent) {
    Settings settings;
    settings.customProfiles = {fixedProfile("half", 50), fixedProfile("low", 10)};
    settings.chosenProfileID = "half";
    auto model = started(settings);
    ASSERT_EQ(world.helper.applied().size(), 1u);

    // Going to sleep hands the fans back with one releaseAll while the model keeps ticking.
    model->systemWillSleep();
    EXPECT_TRUE(model->sleeping());
    EXPECT_EQ(world.helper.count(FanHelperProtocol::releaseAllSelector), 1u);
    world.helper.clear();

    auto ruled = model->settings();
    ruled.rules.enabled = true;
    ruled.rules.onPower = "low";
    model->setSettings(ruled);
    // While asleep the rules still switch the active profile to "low", but the command keeps its
    // 50 % and nothing reaches the helper.
    run(*model, 3, 5);
    EXPECT_EQ(model->activeProfileID(), "low");
    EXPECT_EQ(model->command(), FanCommand::percent(50)) << "a command was computed while asleep";
    EXPECT_TRUE(world.helper.calls().empty());

    model->systemDidWake();
    EXPECT_FALSE(model->sleeping());
    // Wake forgets the pacer's last targets and checks the helper with one hello, so the first
    // tick afterwards sends "low" at once.
    EXPECT_FALSE(model->pacer().lastTargets());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(world.helper.count(FanHelperProtocol::helloSelector), 1u) << "the helper was not checked again";
    run(*model, 1);
    ASSERT_EQ(world.helper.applied().size(), 1u);
    // 10 % of 1200 to 5779 is 1200 + 457.9 = 1657.9, which becomes 1658.
    EXPECT_EQ(world.helper.applied()[0][0].rpm, 1658);  // 10 % of 1200...5779
}

TEST_F(AppModelLoop, APacerIsFreshWhileTheHelperIsNotReady) {
    Settings settings;
    settings.customProfiles = {fixedProfile("half", 50)};
    settings.chosenProfileID = "half";
    auto model = started(settings);
    ASSERT_TRUE(model->pacer().lastTargets());

    world.setHelperInstalled(false);
    model->helper().check();
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(model->helper().state(), HelperState::missing());
    world.helper.clear();
    // While the helper is missing, each evaluation resets the pacer: no targets are kept and the
    // last contact drops to distantPast. No helper call is made.
    run(*model, 2);
    EXPECT_FALSE(model->pacer().lastTargets());
    EXPECT_EQ(model->pacer().lastContact(), distantPast);
    EXPECT_TRUE(world.helper.calls().empty());

    // Ready again: the very next evaluation sends, although the targets did not change.
    world.setHelperInstalled(true);
    model->helper().check();
    QCoreApplication::sendPostedEvents();
    // The reset pacer makes even unchanged targets count as new, so a tick only 0.5 s later
    // applies them.
    run(*model, 1, 0.5);
    EXPECT_EQ(world.helper.applied().size(), 1u);
}

// Without fans the chosen profile is still published, but the command stays system, history rpm is
// 0, the status text is "-" and nothing is applied.
TEST(AppModelWithoutFans, PublishesTheProfileAndNothingElse) {
    ModelWorld fanless("fanless-laptop");
    Settings settings;
    settings.customProfiles = {fixedProfile("half", 50)};
    settings.chosenProfileID = "half";
    settings.menuBar = MenuBarDisplay::rpm;
    fanless.writeSettings(settings);
    AppModel model(false, fanless.services());
    ASSERT_TRUE(startAndRead(model));
    EXPECT_EQ(model.activeProfileID(), "half");
    EXPECT_EQ(model.command(), FanCommand::system());
    EXPECT_EQ(model.history().back().rpm, 0);
    EXPECT_EQ(model.status().text(), "-");
    EXPECT_TRUE(fanless.helper.applied().empty());
}

TEST_F(AppModelLoop, MenuBarTextInEveryModeWithAndWithoutReadings) {
    // The preview model holds a hottest reading of 71.4 °C and fans at 3720 and 3745 rpm.
    AppModel withReadings(true);
    AppModel without(false, world.services());
    struct Case {
        MenuBarDisplay display;
        SensorGroup sensor;
        std::string read, none;
    };
    // Temperatures are rounded to whole degrees (38.1 gives 38°, 71.4 gives 71°). "both" joins
    // temperature and speed with one space, the icon mode shows no text, and each missing value
    // prints "-".
    for (const auto& [display, sensor, read, none] : std::vector<Case>{
             {MenuBarDisplay::temperature, SensorGroup::ssd, "41°", "-"},
             {MenuBarDisplay::temperature, SensorGroup::chassis, "38°", "-"},  // 38.1
             {MenuBarDisplay::rpm, SensorGroup::hottest, "3745", "-"},
             {MenuBarDisplay::both, SensorGroup::hottest, "71° 3745", "- -"},
             {MenuBarDisplay::icon, SensorGroup::hottest, "", ""},
             {MenuBarDisplay::temperature, SensorGroup::hottest, "71°", "-"},
         }) {
        for (auto* model : {&withReadings, &without}) {
            auto settings = model->settings();
            settings.menuBar = display;
            settings.menuBarSensor = sensor;
            model->setSettings(settings);
        }
        EXPECT_EQ(withReadings.menuBarText(), read) << display.id() << " " << SensorGroup(sensor).id();
        EXPECT_EQ(without.menuBarText(), none) << display.id();
        // Setting the menu-bar settings alone recomputes the status text, with no tick in between.
        EXPECT_EQ(without.status().text(), none) << "a change of the menu-bar settings computes the text";
    }
    // French joins number and unit with its own narrow space; the label drops it all the same.
    auto settings = withReadings.settings();
    settings.menuBar = MenuBarDisplay::temperature;
    settings.menuBarSensor = SensorGroup::hottest;
    withReadings.setSettings(settings);
    for (const char* language : {"fr", "de"}) {
        L10n::set(language);
        EXPECT_EQ(withReadings.menuBarText(), "71°") << language;
    }
    // The default language is restored so later tests read their texts in it.
    L10n::set(std::nullopt);
}

}  // namespace
}  // namespace morvane::modeltest
