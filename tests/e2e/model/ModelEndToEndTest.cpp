// The application model headless against a real simulated machine and the
// real helper: simmac serve, the helper installed on the machine's root, and
// this program (signed like the application) as the helper's client.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "MorvaneFanControl/core/helper/HelperClient.h"
#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/core/services/Notifier.h"
#include "MorvaneFanControl/core/services/Telemetry.h"
#include "MorvaneFanControl/core/settings/SettingsStore.h"
#include "MorvaneFanControl/core/update/Updater.h"
#include "Quellis/l10n/L10n.h"
#include "tests/core/MainLoop.h"
#include "tests/e2e/support/HelperWorld.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;

// The machine, the helper and a model on them; everything ends with the object.
class ModelOnTheMachine {
public:
    // The environment is set before anything is started, so the helper and the model's client both
    // see this world's root.
    explicit ModelOnTheMachine(Settings settings) {
        ::setenv("SIMMAC_ROOT", world.root().c_str(), 1);
        // The helper runs from the bundle; the client looks for it at its installed path.
        const auto installed = world.root() / "Library/PrivilegedHelperTools/dev.morvane.fancontrol.helper";
        std::filesystem::create_directories(installed.parent_path());
        std::filesystem::copy_file(e2e::helperProgram, installed);
        // The helper is started directly by the world, not through the installer script.
        world.startHelper();

        const auto settingsFile = world.root() / "settings.json";
        // Written in the store's own encoding at the path the model is given as settingsFile.
        std::ofstream(settingsFile) << SettingsStore::encode(settings);
        AppModel::Services services;
        services.settingsFile = settingsFile;
        services.userDefaults = world.root() / "defaults.json";
        Telemetry::Options telemetryOptions;
        // An hour, longer than any wait in these tests.
        telemetryOptions.firstFlush = std::chrono::hours(1);
        telemetry = std::make_unique<Telemetry>(telemetryOptions);
        services.telemetry = telemetry.get();
        // Notifications go to a center that shows nothing and always refuses authorization.
        notifier =
            std::make_unique<Notifier>(std::make_shared<SilentCenter>(), Clock::system(),
                                       std::make_unique<UserDefaults>(world.root() / "defaults.json"), *telemetry);
        services.notifier = notifier.get();
        HelperClient::Options helper;
        helper.machineRoot = world.root();
        // Events of the helper client go to the same telemetry object as the model's own.
        helper.record = [this](TelemetryEvent event) { telemetry->event(std::move(event)); };
        // The client gets only the machine root and the recorder: no runner and no installer
        // script.
        services.helper = std::make_shared<HelperClient>(helper);
        Updater::Options updater;
        updater.userDefaults = world.root() / "defaults.json";
        updater.telemetry = telemetry.get();
        services.updater = std::make_shared<Updater>(updater);
        // The model is built last, once every service it is handed exists.
        model = std::make_unique<AppModel>(false, services);
    }
    ~ModelOnTheMachine() {
        // The model goes first; the other members then go in reverse order of declaration, so the
        // world and its helper are the last to go.
        model.reset();
        ::unsetenv("SIMMAC_ROOT");
    }

    // A fatal assertion inside a void member ends this function only; the calling test goes on.
    void ctl(const std::vector<std::string>& arguments) { ASSERT_EQ(world.ctl(arguments).status, 0); }
    bool manual(int fan) { return world.manual(fan); }
    // The target of the fan in rpm, as the simulated machine holds it.
    double target(int fan) { return world.fan(fan).at("target").get<double>(); }

    // Shows nothing and answers every authorization request with false at once.
    struct SilentCenter final : NotificationCenter {
        void add(const std::string&, const std::string&, const std::string&) override {}
        void requestAuthorization(std::function<void(bool)> answer) override { answer(false); }
    };

    // Declared first, so it is destroyed last, after everything that talks to it.
    e2e::HelperWorld world;
    std::unique_ptr<Telemetry> telemetry;
    std::unique_ptr<Notifier> notifier;
    std::unique_ptr<AppModel> model;
};

// Above the idle machine's 52 °C: from 60 °C on, full speed at 85 °C.
Profile warmCurve() {
    return {"warm", "Warm", ProfileMode::curve(FanCurve(SensorGroup::hottest, {{60, 20}, {85, 100}}, 3)), false};
}

Settings withProfiles(std::vector<Profile> profiles, std::string chosen) {
    // Every test runs with notifications and the hot key off; the chosen id may be one not in
    // profiles, such as system or max.
    Settings settings;
    settings.customProfiles = std::move(profiles);
    settings.chosenProfileID = std::move(chosen);
    settings.notifications = false;
    settings.hotKeyEnabled = false;
    return settings;
}

// Lets the model run on the main loop for a while.
void run(ModelOnTheMachine&, std::chrono::milliseconds time) {
    // The condition is never true, so the loop runs for the whole time given.
    spinUntil([] { return false; }, time);
}

bool helperReady(AppModel& model) {
    // Gives the client 20 s to reach ready.
    return spinUntil([&] { return model.helper().state().isReady(); }, 20s);
}

TEST(ModelEndToEnd, ACurveDrivesBothFansUnderLoadAndHandsThemBackWhenItCools) {
    ModelOnTheMachine on(withProfiles({warmCurve()}, "warm"));
    on.model->start();
    on.model->setWatching("main", true);
    ASSERT_TRUE(helperReady(*on.model));
    ASSERT_TRUE(spinUntil([&] { return on.model->hasReaders(); }, 10s));
    // Three seconds at idle must leave both fans with the system, since 52 °C is below the curve.
    run(on, 3s);
    EXPECT_EQ(on.model->command(), FanCommand::system()) << "the idle machine is below the curve";
    EXPECT_FALSE(on.manual(0));

    on.ctl({"load", "100"});

    ASSERT_TRUE(spinUntil([&] { return on.manual(0) && on.manual(1); }, 30s)) << on.world.log();
    const double first = on.target(0);
    // The target must rise above its first value and the model's command above 30 %.
    EXPECT_TRUE(spinUntil([&] { return on.target(0) > first && on.model->command().percentage() > 30; }, 30s));
    EXPECT_GT(on.target(1), on.world.fan(1).at("minimum").get<double>());
    ASSERT_TRUE(on.model->helper().status());
    EXPECT_EQ(on.model->helper().status()->manualFans, (std::vector<std::int64_t>{0, 1}));

    // Cooler than the first point less the hysteresis: back to macOS after the
    // stop delay and the minimum run time.
    on.ctl({"load", "0"});
    // 90 s covers the stop delay and the minimum run time.
    EXPECT_TRUE(spinUntil([&] { return !on.manual(0) && !on.manual(1); }, 90s)) << on.world.log();
    EXPECT_EQ(on.model->command(), FanCommand::system());
}

TEST(ModelEndToEnd, RulesFollowThePowerSourceAndRunningApplications) {
    Settings settings = withProfiles({}, "system");
    settings.rules.enabled = true;
    settings.rules.onBattery = "cool";
    // Running com.example.Render chooses the max profile.
    settings.rules.apps = {{"com.example.Render", "Render", "max"}};
    ModelOnTheMachine on(settings);
    on.model->start();
    ASSERT_TRUE(spinUntil([&] { return on.model->hasReaders(); }, 10s));
    EXPECT_EQ(on.model->activeProfileID(), "system");

    on.ctl({"power", "battery"});
    ASSERT_TRUE(spinUntil([&] { return on.model->activeProfileID() == "cool"; }, 10s));
    EXPECT_TRUE(on.model->onBattery());
    EXPECT_EQ(on.model->reasonText(), L10n::text("reason.battery"));

    on.ctl({"launch", "com.example.Render", "Render"});
    ASSERT_TRUE(spinUntil([&] { return on.model->activeProfileID() == "max"; }, 10s));
    // The application outranks the battery rule while it runs.
    EXPECT_EQ(on.model->activeReason(), ProfileRules::Reason::app("Render"));
    // The model's own command follows: max holds both fans at full speed.
    ASSERT_TRUE(helperReady(*on.model));
    EXPECT_TRUE(spinUntil([&] { return on.manual(0) && on.manual(1); }, 20s)) << on.world.log();

    on.ctl({"quit", "com.example.Render"});
    // With the application gone, the battery rule applies again.
    EXPECT_TRUE(spinUntil([&] { return on.model->activeProfileID() == "cool"; }, 10s));
}

TEST(ModelEndToEnd, SleepReleasesAndWakeStartsAfresh) {
    ModelOnTheMachine on(withProfiles({}, "max"));
    on.model->start();
    ASSERT_TRUE(helperReady(*on.model));
    ASSERT_TRUE(spinUntil([&] { return on.manual(0) && on.manual(1); }, 20s)) << on.world.log();

    on.ctl({"sleep"});
    ASSERT_TRUE(spinUntil([&] { return on.model->sleeping(); }, 10s));
    EXPECT_TRUE(spinUntil([&] { return !on.manual(0) && !on.manual(1); }, 10s));
    // Asleep: readings go on, commands do not.
    on.model->setWatching("main", true);
    // Two new readings while asleep show that readings go on.
    const auto readings = on.model->history().size();
    ASSERT_TRUE(spinUntil([&] { return on.model->history().size() >= readings + 2; }, 10s));
    EXPECT_FALSE(on.manual(0));

    on.ctl({"wake"});
    ASSERT_TRUE(spinUntil([&] { return !on.model->sleeping(); }, 10s));
    EXPECT_TRUE(spinUntil([&] { return on.manual(0) && on.manual(1); }, 20s)) << on.world.log();
}

TEST(ModelEndToEnd, FansReachTheCommandedTargetsOnceAFailingKeyWorksAgain) {
    ModelOnTheMachine on(withProfiles({{"sixty", "Sixty", ProfileMode::fixed(60), false}}, "max"));
    on.model->start();
    ASSERT_TRUE(helperReady(*on.model));
    ASSERT_TRUE(spinUntil([&] { return on.manual(0) && on.manual(1); }, 20s)) << on.world.log();

    // Fan 0's target key refuses writes: the helper gives fan 0 back and
    // answers the apply with an error, fan 1 keeps its old full speed.
    on.ctl({"fail", "F0Tg", "0x85"});
    auto settings = on.model->settings();
    settings.chosenProfileID = "sixty";
    on.model->setSettings(settings);
    ASSERT_TRUE(spinUntil([&] { return on.model->helper().lastError().has_value(); }, 10s)) << on.world.log();
    // The rpm the model wants for each fan at 60 %.
    const auto wanted = AppModel::targets(on.model->fans(), 60);
    ASSERT_EQ(wanted.size(), 2u);
    run(on, 5s);
    // After five seconds fan 1 still runs at its old speed, not at its target for 60 %.
    EXPECT_NE(on.target(1), *wanted[1].rpm) << "the refused apply was not a refusal";

    on.ctl({"fail", "F0Tg", "off"});
    EXPECT_TRUE(spinUntil(
        [&] {
            return on.manual(0) && on.manual(1) && on.target(0) == *wanted[0].rpm && on.target(1) == *wanted[1].rpm;
        },
        20s))
        << "targets " << on.target(0) << ", " << on.target(1) << " for " << *wanted[0].rpm << ", " << *wanted[1].rpm
        << "\n"
        << on.world.log();
    // The reply that took them follows the writes.
    EXPECT_TRUE(spinUntil([&] { return !on.model->helper().lastError(); }, 10s));
}

TEST(ModelEndToEnd, StopHandsTheFansBackBeforeItReturns) {
    ModelOnTheMachine on(withProfiles({}, "max"));
    on.model->start();
    ASSERT_TRUE(helperReady(*on.model));
    ASSERT_TRUE(spinUntil([&] { return on.manual(0) && on.manual(1); }, 20s)) << on.world.log();
    // stop gives the fans back before it returns, so they are checked at once, without spinning
    // the loop.
    on.model->stop();
    EXPECT_FALSE(on.manual(0));
    EXPECT_FALSE(on.manual(1));
    // No timer is left to send further commands after the stop.
    EXPECT_EQ(on.model->timer(), nullptr);
}

}  // namespace
}  // namespace morvane
