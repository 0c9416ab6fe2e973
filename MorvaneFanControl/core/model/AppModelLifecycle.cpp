// Start, stop, sleep and wake of the application model, the "launch" event
// and the sample data of preview models.

#include <cmath>

#include "MorvaneFanControl/core/helper/HelperClient.h"
#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/core/services/Notifier.h"
#include "MorvaneFanControl/core/services/SleepWakeObserver.h"
#include "MorvaneFanControl/core/services/TelemetryEvent.h"
#include "MorvaneFanControl/core/settings/SettingsStore.h"
#include "MorvaneFanControl/core/settings/SettingsWriter.h"
#include "MorvaneFanControl/core/support/MainThread.h"
#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/core/update/Updater.h"
#include "Quellis/l10n/L10n.h"
#include "Quellis/smc/SMCError.h"

namespace morvane {
namespace {

// How long after the first tick the launch event is sent; it is scheduled only once the readers
// exist.
constexpr Seconds launchDelay{3.0};
// Given to the sensor reader's setHidMaxAge when the readers are built on the read queue.
constexpr double hidMaxAge = 2.5;
// Bounds how long stop waits for telemetry to flush.
constexpr std::chrono::duration<double> flushTimeout{2.0};

}  // namespace

// Returns at once on a preview model or when timer_ is already set. Each step is named through
// trace before it runs.
void AppModel::start() {
    if (preview_ || timer_) return;
    trace("fonts");
    Theme::registerFonts();
    trace("appearance");
    publishAppearance();
    trace("telemetry");
    telemetry().configure(telemetryAllowed(), settings_.installID);
    // What saves cut short by a kill left beside the settings file. Started,
    // this is the one instance: no other save can be under way.
    SettingsStore::removeLeftovers(settingsWriter_->file());

    trace("uncleanExit");
    // A runningBuild still in the defaults means the last run never reached stop, which removes
    // it; that is reported as an unclean exit before this run's build is written.
    if (const auto build = defaults_->integer(UserDefaults::runningBuild)) {
        telemetry().event(TelemetryEvent::uncleanExit(*build));
    }
    trace("runningBuild");
    // A bundle service, when given, is used in place of the main bundle's info.
    const auto bundle = services_.bundle ? services_.bundle() : BundleInfo::main();
    (void)defaults_->setInteger(UserDefaults::runningBuild, bundle.build());

    trace("updater");
    // Without telemetry consent the updater gets an empty install ID.
    updater_->setInstallID(telemetryAllowed() ? settings_.installID : std::string());
    updater_->setAutoInstall(settings_.autoUpdate);
    updater_->start();
    trace("helper");
    helper_->check();

    trace("power");
    // Publishes only a change, flipping onBattery_ to match the monitor's reading.
    if (PowerMonitor::onBattery() != onBattery_) publish(onBattery_, !onBattery_);
    running_ = AppWatcher::running();
    trace("watchers");
    // Without systemWatchers no power or app changes reach the model, and neither do sleep and
    // wake.
    if (services_.systemWatchers) {
        // The watchers' callbacks are bound to the model and dropped with it.
        power_ = std::make_unique<PowerMonitor>([this](bool battery) {
            // The new state is applied and evaluate run through MainThread::async, tied to this
            // model.
            MainThread::async(this, [this, battery] {
                if (battery != onBattery_) publish(onBattery_, battery);
                evaluate();
            });
        });
        apps_ = std::make_unique<AppWatcher>([this](const std::set<std::string>& running) {
            // The running set is captured by value, so the task keeps its own copy after the
            // callback returns.
            MainThread::async(this, [this, running] {
                running_ = running;
                evaluate();
            });
        });
    }
    trace("hotKey");
    configureHotKey();
    trace("notifications");
    // Authorization is asked only once onboarding is done.
    if (settings_.notifications && settings_.onboardingDone) notifier().requestAuthorization();
    trace("sleepWake");
    if (services_.systemWatchers) {
        observers_ =
            std::make_unique<SleepWakeObserver>([this] { MainThread::async(this, [this] { systemWillSleep(); }); },
                                                [this] { MainThread::async(this, [this] { systemDidWake(); }); });
    }

    trace("smc");
    // The live sources are built on the calling thread and moved into the read-queue task.
    auto sources = SensorReader::Sources::live(clock());
    // The SMC and both readers are built on the read queue; readers is filled there before the
    // main thread hears of them, and telemetry is reached through a pointer only on failure.
    readQueue_->async([this, telemetry = &telemetry(), sources = std::move(sources), readers = queueReaders_] {
        try {
            auto smc = std::make_shared<SMC>();
            auto fans = std::make_shared<FanReader>(smc);
            auto sensors = std::make_shared<SensorReader>(smc, sources);
            sensors->setHidMaxAge(hidMaxAge);
            *readers = {fans, sensors};
            // The same readers are then handed to the main thread, which stores them, runs tick
            // once and schedules the launch event launchDelay later.
            MainThread::async(this, [this, smc = std::move(smc), fans = std::move(fans),
                                     sensors = std::move(sensors)]() mutable {
                smc_ = std::move(smc);
                fanReader_ = fans;
                sensorReader_ = sensors;
                tick();
                launchEvent_ = scheduler().after(launchDelay, [this, fans, sensors] { launchEvent(*fans, *sensors); });
            });
        } catch (const SMCError& error) {
            const auto description = error.description();
            MainThread::async(this, [this, description] {
                publish(smcError_, std::optional(L10n::text("error.smc", {{"error", description}})));
            });
            telemetry->event(TelemetryEvent::error("smc_open", description));
        }
    });
    trace("timer");
    // The timer is scheduled even when the SMC failed or is still being opened on the queue.
    scheduleTimer();
}

// Does nothing when no trace service is set.
void AppModel::trace(std::string_view step) const {
    if (services_.trace) services_.trace(step);
}

// Sends one telemetry event from the readers' fan count and discovered keys plus the model's
// sensor groups, first fan range, helper state, chosen profile (custom ones as "custom"), rules
// switch and language.
void AppModel::launchEvent(const FanReader& fans, const SensorReader& sensors) {
    std::vector<std::string> groups;
    // Group ids follow the snapshot's group order.
    for (const auto group : snapshot_.groups()) groups.emplace_back(SensorGroup(group).id());
    const auto chosen = profile(settings_.chosenProfileID);
    // Only the first fan's range is sent; with no fans both are 0.
    const double minimum = fans_.empty() ? 0 : fans_.front().minimum;
    const double maximum = fans_.empty() ? 0 : fans_.front().maximum;
    auto event = TelemetryEvent::launch(fans.count(), minimum, maximum, sensors.discoveredKeys(), std::move(groups),
                                        helperStateText(), chosen.builtIn ? chosen.id : "custom",
                                        settings_.rules.enabled, L10n::current());
    if (fans_.empty()) {
        // Without a reading the range is the whole number 0.
        event.data["min"] = 0;
        event.data["max"] = 0;
    }
    telemetry().event(std::move(event));
}

// Stops the timer, releases what the helper holds and waits for it, flushes telemetry for at most
// flushTimeout, then clears runningBuild so the next start sees a clean exit.
void AppModel::stop() {
    timer_.reset();
    helper_->releaseAllAndWait();
    telemetry().flushAndWait(flushTimeout);
    (void)defaults_->remove(UserDefaults::runningBuild);
}

// Publishes sleeping_ only on a change, then releases the helper's hold without waiting, unlike
// stop.
void AppModel::systemWillSleep() {
    if (!sleeping_) publish(sleeping_, true);
    helper_->releaseAll();
}

// pacer_ is reset so its state from before sleep is dropped, and the helper is checked again as in
// start.
void AppModel::systemDidWake() {
    if (sleeping_) publish(sleeping_, false);
    pacer_.reset();
    helper_->check();
}

// Fills a preview model with fixed sample data: two fans, thirteen readings dated now, rules with
// two app rules, the balanced profile at 31%, and 300 history points.
void AppModel::fillPreview() {
    const auto date = now();
    fans_ = {{0, 3720, 2317, 6800, 3720, true}, {1, 3745, 2317, 6800, 3720, true}};
    using Source = SensorReading::Source;
    snapshot_ = {{{"Tp1h", SensorGroup::cpu, 71.4, Source::smc, 1},
                  {"Tp1t", SensorGroup::cpu, 68.9, Source::smc, 2},
                  {"Te05", SensorGroup::cpu, 61.2, Source::smc, 3},
                  {"Tg0f", SensorGroup::gpu, 64.8, Source::smc, 1},
                  {"Tg0j", SensorGroup::gpu, 63.1, Source::smc, 2},
                  {"PMU tdie3", SensorGroup::soc, 66.0, Source::hid, 3},
                  {"PMU tdie7", SensorGroup::soc, 65.2, Source::hid, 7},
                  {"NAND CH0 temp", SensorGroup::ssd, 41.0, Source::hid, 1},
                  {"TH0x", SensorGroup::ssd, 40.6, Source::smc, 2},
                  {"gas gauge battery", SensorGroup::battery, 33.4, Source::hid, 1},
                  {"TW0P", SensorGroup::wifi, 45.2, Source::smc, 1},
                  {"TaLP", SensorGroup::chassis, 36.8, Source::smc, 1},
                  {"TaRF", SensorGroup::chassis, 38.1, Source::smc, 2}},
                 date};
    settings_.chosenProfileID = "balanced";
    settings_.rules =
        ProfileRules{true,
                     "balanced",
                     "system",
                     {{"com.apple.dt.Xcode", "Xcode", "performance"}, {"com.apple.FinalCut", "Final Cut Pro", "max"}}};
    activeProfileID_ = "balanced";
    command_ = FanCommand::percent(31);

    history_.clear();
    history_.reserve(300);
    // Points are 2 s apart and end 2 s before now: i=0 is 600 s before, i=299 is 2 s before.
    for (int i = 0; i < 300; ++i) {
        // u swings slowly between 0 and 1; after i=180 it is raised by 0.35 and clamped to at most
        // 1.2.
        double u = std::sin(i / 38.0) * 0.5 + 0.5;
        if (i > 180) u += 0.35;
        u = std::clamp(u, 0.0, 1.2);
        // w spans about 48 to 74.4 plus a ripple of ±1.5; u=0.5 gives 59 plus ripple.
        const double w = u * 22 + 48 + std::sin(i / 3.7) * 1.5;
        // Below 60 the speed is 0; above it rises linearly, e.g. w=69 gives 9/36·4483+2317 ≈ 3438
        // rpm, and w=96 would give 6800.
        const double rpm = w < 60 ? 0 : (w - 60) / 36 * 4483 + 2317;
        const auto at = date + std::chrono::duration_cast<Date::duration>(Seconds((i - 300) * 2.0));
        history_.push_back({at, w, w - 1.2, w - 6, rpm});
    }
}

}  // namespace morvane
