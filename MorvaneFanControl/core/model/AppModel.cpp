/*
 * Runs the model's cycle. tick() or the timer reads fans and sensors on the read queue, and read()
 * posts the result to the main thread. update() stores it and extends the history, and evaluate()
 * picks the profile and computes the command; the pacer then chooses a send, a heartbeat or
 * nothing. Reads go through the shared QueueReaders object rather than the model's reader fields.
 * A preview model fills sample data and returns before it reads settings, and evaluate() does
 * nothing for it.
 */
#include "MorvaneFanControl/core/model/AppModel.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <limits>

#include "MorvaneFanControl/core/helper/HelperClient.h"
#include "MorvaneFanControl/core/services/Notifier.h"
#include "MorvaneFanControl/core/services/SleepWakeObserver.h"
#include "MorvaneFanControl/core/services/TelemetryEvent.h"
#include "MorvaneFanControl/core/settings/SettingsStore.h"
#include "MorvaneFanControl/core/settings/SettingsWriter.h"
#include "MorvaneFanControl/core/support/MainThread.h"
#include "MorvaneFanControl/core/theme/Format.h"
#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/core/update/Updater.h"
#include "Quellis/l10n/L10n.h"
#include "Quellis/profiles/BuiltInProfiles.h"
#include "Quellis/smc/SMCError.h"

namespace morvane {

// Delegates with empty Services, so every service is the real one.
AppModel::AppModel(bool preview, QObject* parent) : AppModel(preview, Services{}, parent) {}

// An injected helper or updater is used when given, otherwise a new one is made. A preview returns
// right after fillPreview(), so settingsWriter_ stays null and no settings file is read.
AppModel::AppModel(bool preview, Services services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      status_(std::make_unique<MenuBarStatus>()),
      helper_(services_.helper ? services_.helper : std::make_shared<HelperClient>()),
      updater_(services_.updater ? services_.updater : std::make_shared<Updater>()),
      preview_(preview),
      defaults_(std::make_unique<UserDefaults>(services_.userDefaults.value_or(UserDefaults::standardFile()))),
      evaluator_(Smoothing::standard),
      readQueue_(std::make_unique<SerialQueue>(SerialQueue::readQueueLabel)) {
    // Gives snapshot_ a date from the model's clock before any reading exists.
    snapshot_.date = now();
    if (preview_) {
        fillPreview();
        return;
    }
    settingsWriter_ =
        std::make_unique<SettingsWriter>(services_.settingsFile.value_or(SettingsStore::file()), telemetry());
    auto reading = SettingsStore::load(settingsWriter_->file());
    settings_ = std::move(reading.settings);
    unreadableSettings_ = std::move(reading.unreadable);
    // Language and theme are set from the loaded settings already at construction.
    L10n::set(settings_.language);
    Theme::setCurrent(settings_.theme);
}

AppModel::~AppModel() = default;

// An injected clock wins, otherwise the system clock; telemetry(), notifier() and scheduler()
// below use the same fallback.
const Clock& AppModel::clock() const { return services_.clock ? *services_.clock : Clock::system(); }

Date AppModel::now() const { return clock().now(); }

Telemetry& AppModel::telemetry() const { return services_.telemetry ? *services_.telemetry : Telemetry::shared(); }

Notifier& AppModel::notifier() const { return services_.notifier ? *services_.notifier : Notifier::shared(); }

Scheduler& AppModel::scheduler() const { return services_.scheduler ? *services_.scheduler : Scheduler::mainThread(); }

// Emits the signal pair without assigning anything, for when observers should take notice without
// a field changing.
void AppModel::announce() {
    emit willChange();
    emit changed();
}

// An equal value is skipped, so no signal pair is emitted for a no-op.
void AppModel::setShowReport(bool show) {
    if (show != showReport_) publish(showReport_, show);
}

// --- The control loop ------------------------------------------------------

void AppModel::tick() {
    // With either reader missing there is nothing to read. The queued call captures the shared
    // QueueReaders object, not the model's reader fields.
    if (!fanReader_ || !sensorReader_) return;
    readQueue_->async([this, readers = queueReaders_] { read(*readers); });
}

void AppModel::read(const QueueReaders& readers) {
    // Before the SMC is open there is nothing to read.
    if (!readers.fans || !readers.sensors) return;
    // lastReadFailed() is taken right after fans(), so it describes this same reading.
    auto states = readers.fans->fans();
    const bool unreadable = readers.fans->lastReadFailed();
    auto snapshot = readers.sensors->read();
    // The model is held only through the main loop's delivery, which is
    // dropped once the model is gone. Deliveries keep the order of the reads.
    MainThread::async(this, [this, states = std::move(states), snapshot = std::move(snapshot), unreadable]() mutable {
        update(std::move(states), std::move(snapshot), unreadable);
    });
}

// History rpm is the mean of the finite fan speeds. Example: 1200, 1800 and NaN give (1200 + 1800)
// / 2 = 1500. With no finite fan it stays 0.
void AppModel::update(std::vector<FanState> fans, ThermalSnapshot snapshot, bool unreadable) {
    if (unreadable) {
        // No key answered: what the fans do is not known, and shows as not known.
        constexpr double unknown = std::numeric_limits<double>::quiet_NaN();
        for (FanState& fan : fans)
            fan = FanState{.index = fan.index,
                           .rpm = unknown,
                           .minimum = unknown,
                           .maximum = unknown,
                           .target = unknown,
                           .manual = false};
    }
    // smcError_ is published only when the failing state flips, so a run of failed reads emits
    // once.
    if (unreadable != readsFailing_) {
        readsFailing_ = unreadable;
        // The connection to the SMC ended; the next reads open it again.
        constexpr auto connectionEnded = static_cast<std::int32_t>(0xE00002C0);
        publish(smcError_, unreadable ? std::optional(L10n::text("error.smc",
                                                                 {{"error", SMCError(connectionEnded).description()}}))
                                      : std::optional<std::string>());
    }
    // Readings are announced only in a preview or while a window or panel watches; unwatched ticks
    // emit nothing for them.
    const bool announced = preview_ || !watchers_.empty();
    if (announced) emit willChange();
    fans_ = std::move(fans);
    snapshot_ = std::move(snapshot);

    double rpm = 0;
    std::size_t counted = 0;
    for (const auto& fan : fans_) {
        if (!std::isfinite(fan.rpm)) continue;
        rpm += fan.rpm;
        ++counted;
    }
    if (counted > 0) rpm /= static_cast<double>(counted);
    history_.push_back({snapshot_.date, snapshot_.value(SensorGroup::hottest), snapshot_.value(SensorGroup::cpu),
                        snapshot_.value(SensorGroup::gpu), rpm});
    // With 601 points the oldest one is erased, keeping the newest 600.
    if (history_.size() > historyLimit) {
        history_.erase(history_.begin(), history_.end() - static_cast<std::ptrdiff_t>(historyLimit));
    }
    if (announced) emit changed();

    // Evaluation, menu-bar text and notifications follow every reading, watched or not, after
    // changed() has been emitted.
    evaluate();
    refreshMenuBarText();
    notifier().evaluate(snapshot_, *helper_, settings_.notifications && settings_.onboardingDone);
}

// Each fan gets its own rpm for the same percentage, so fans with different ranges get different
// targets. Without a percentage every target's rpm stays nullopt, which hands that fan back.
std::vector<FanTarget> AppModel::targets(const std::vector<FanState>& fans, std::optional<double> percent) {
    std::vector<FanTarget> result;
    result.reserve(fans.size());
    for (const auto& fan : fans) {
        FanTarget target{fan.index, std::nullopt};
        if (percent) target.rpm = fan.rpmForPercent(*percent);
        result.push_back(target);
    }
    return result;
}

void AppModel::evaluate() {
    if (preview_) return;
    // The rules pick the profile from the user's choice, the power source and the running
    // applications. The id and the reason are published only when they differ.
    auto active = settings_.rules.active(settings_.chosenProfileID, onBattery_, running_);
    if (activeProfileID_ != active.id) publish(activeProfileID_, std::move(active.id));
    if (!(activeReason_ == active.reason)) publish(activeReason_, std::move(active.reason));
    // Nothing below before the first reading, while the machine sleeps, or
    // while the fans cannot be read (the helper's watchdog then gives them back).
    if (sleeping_ || fans_.empty() || readsFailing_) return;

    // The command comes from the profile in force and the latest snapshot; like the readings, its
    // change is announced only while watched.
    const auto cmd = evaluator_.command(profile(activeProfileID_), snapshot_);
    if (!(cmd == command_)) {
        const bool watched = !watchers_.empty();
        if (watched) emit willChange();
        command_ = cmd;
        if (watched) emit changed();
    }
    // A new command or a new watch state can change the wanted pace; the timer is rebuilt only
    // when it does.
    if (timer_ && wantedInterval() != timerInterval_) scheduleTimer();

    if (!helperReady()) {
        // The first evaluation once the helper is ready starts afresh.
        pacer_.reset();
        return;
    }
    std::vector<FanTarget> wanted;
    // A percentage means the fans are driven: the targets follow it and the first fan is watched
    // for the manual check. Otherwise the check is cleared and every fan is released.
    if (const auto percent = cmd.percentage()) {
        wanted = targets(fans_, percent);
        checkManualOnce(*percent);
    } else {
        manualCheck_.reset();
        wanted = targets(fans_, std::nullopt);
    }
    // The pacer weighs the wanted targets, the helper's last status, whether anyone watches and
    // the current time.
    switch (pacer_.next(wanted, helper_->status(), !watchers_.empty(), now())) {
        case HelperPacer::Action::send:
            // A refused apply leaves the fans elsewhere than commanded: the
            // pacer sends again instead of only keeping contact.
            helper_->send(wanted, [model = QPointer<AppModel>(this)](bool applied) {
                // The QPointer drops the callback once the model is gone; a successful apply needs
                // nothing further.
                if (model && !applied) model->pacer_.sendFailed();
            });
            break;
        case HelperPacer::Action::heartbeat: helper_->heartbeat(); break;
        case HelperPacer::Action::none: break;
    }
}

// Only the first fan is observed. When observe() gives a settled value, one telemetry event
// records the fan's manual flag, its target and actual rpm and the helper's revert count, 0
// without a status.
void AppModel::checkManualOnce(double percent) {
    if (fans_.empty()) return;
    const auto& first = fans_.front();
    const double target = first.rpmForPercent(percent);
    const auto settled = manualCheck_.observe(target, now());
    if (!settled) return;
    const auto& status = helper_->status();
    telemetry().event(
        TelemetryEvent::manualCheck(first.manual, target, first.rpm, status ? status->reverts : 0, *settled));
}

// Example: watched gives 1; unwatched with a fan-curve profile whose command has a percentage
// gives 2; any other unwatched case gives 5.
double AppModel::wantedInterval() const {
    if (!watchers_.empty()) return 1;
    if (profile(activeProfileID_).mode.fanCurve() && command_.percentage()) return 2;
    return 5;
}

// The old timer is dropped before the new one is made, and the interval is recorded so evaluate()
// can tell when the pace changed.
void AppModel::scheduleTimer() {
    timer_.reset();
    timerInterval_ = wantedInterval();
    // The fires read right there on the read queue, without a turn on the main thread.
    auto fire = [this, readers = queueReaders_] { read(*readers); };
    timer_ = services_.tickTimers ? services_.tickTimers(*readQueue_, timerInterval_, std::move(fire))
                                  : TickTimer::onQueue(*readQueue_, timerInterval_, std::move(fire));
}

// Only the step between no watcher and some watcher matters. Example: opening "menu" while "main"
// is open leaves the timer as it is.
void AppModel::setWatching(const std::string& key, bool on) {
    const bool wasEmpty = watchers_.empty();
    if (on) {
        watchers_.insert(key);
    } else {
        watchers_.erase(key);
    }
    if (wasEmpty == watchers_.empty()) return;
    // A preview, or a model whose timer has not been made yet, has no pace to change.
    if (preview_ || !timer_) return;
    scheduleTimer();
    if (on) {
        // A window or panel that opens gets a fresh reading at once.
        announce();
        tick();
    }
}

// Falls back to the hottest sensor when the chosen sensor has no value, then replaces the spaced
// "°C" unit with a bare degree sign.
std::string AppModel::menuBarText() const {
    auto celsius = snapshot_.value(settings_.menuBarSensor);
    if (!celsius) celsius = snapshot_.value(SensorGroup::hottest);
    auto temperature = Format::celsius(celsius);
    const std::string unit = Format::unitSpace() + "°C";
    if (const auto at = temperature.find(unit); at != std::string::npos) temperature.replace(at, unit.size(), "°");

    // "-" without fans; otherwise the fastest fan's rpm in short form.
    std::string speed = "-";
    if (!fans_.empty()) {
        const auto fastest = std::max_element(fans_.begin(), fans_.end(),
                                              [](const FanState& a, const FanState& b) { return a.rpm < b.rpm; });
        speed = Format::rpmShort(fastest->rpm);
    }
    switch (settings_.menuBar) {
        case MenuBarDisplay::temperature: return temperature;
        case MenuBarDisplay::rpm: return speed;
        case MenuBarDisplay::both: return temperature + " " + speed;
        // The icon mode shows no text.
        case MenuBarDisplay::icon: return {};
    }
    return {};
}

bool AppModel::helperReady() const { return helper_->state().isReady(); }

std::string AppModel::helperStateText() const { return helper_->state().description(); }

void AppModel::refreshMenuBarText() { status_->setText(menuBarText()); }

// --- Profiles ----------------------------------------------------------------

Profile AppModel::profile(const std::string& id) const {
    // Built-ins are searched first, so a custom profile with a built-in's id is never returned; an
    // unknown id falls back to the system profile.
    for (const auto& builtIn : BuiltInProfiles::all()) {
        if (builtIn.id == id) return builtIn;
    }
    for (const auto& custom : settings_.customProfiles) {
        if (custom.id == id) return custom;
    }
    return BuiltInProfiles::system();
}

}  // namespace morvane
