#pragma once
// The application's single source of state and the owner of its control loop.
// It reads the fans and temperatures on the read queue at a pace that depends
// on whether anyone is looking, keeps the readings and a ten-minute history,
// decides which profile is in force and what the fans should do, and hands the
// fan targets to the helper as the pacer allows. It keeps the menu-bar text.
//
// Observers connect to willChange(), which is emitted before a published field
// changes (and, while a window or panel is visible, before the readings
// change), and to changed(), emitted after. Everything runs on the main thread.

#include <QObject>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "MorvaneFanControl/core/model/HistoryPoint.h"
#include "MorvaneFanControl/core/model/MenuBarStatus.h"
#include "MorvaneFanControl/core/model/Scheduler.h"
#include "MorvaneFanControl/core/model/TickTimer.h"
#include "MorvaneFanControl/core/services/AppWatcher.h"
#include "MorvaneFanControl/core/services/HotKey.h"
#include "MorvaneFanControl/core/services/PowerMonitor.h"
#include "MorvaneFanControl/core/services/Telemetry.h"
#include "MorvaneFanControl/core/settings/Settings.h"
#include "MorvaneFanControl/core/support/BundleInfo.h"
#include "MorvaneFanControl/core/support/SerialQueue.h"
#include "MorvaneFanControl/core/support/UserDefaults.h"
#include "MorvaneFanControl/core/theme/AppTheme.h"
#include "MorvaneFanControl/core/theme/Appearance.h"
#include "Quellis/control/CurveEvaluator.h"
#include "Quellis/control/FanCommand.h"
#include "Quellis/pacer/HelperPacer.h"
#include "Quellis/pacer/ManualCheck.h"
#include "Quellis/profiles/Profile.h"
#include "Quellis/protocol/FanTarget.h"
#include "Quellis/readings/FanState.h"
#include "Quellis/readings/ThermalSnapshot.h"
#include "Quellis/rules/ProfileRules.h"
#include "Quellis/sensors/FanReader.h"
#include "Quellis/sensors/SensorReader.h"
#include "Quellis/smc/SMC.h"
#include "Quellis/support/Clock.h"

namespace morvane {

class HelperClient;
class SettingsWriter;
class Updater;
class Notifier;
class SleepWakeObserver;

class AppModel : public QObject {
    Q_OBJECT
public:
    // Where the model takes time, files, the machine and its services from.
    // Anything left empty is the real one.
    struct Services {
        // Also dates the readings.
        const Clock* clock = nullptr;
        Scheduler* scheduler = nullptr;
        std::optional<std::filesystem::path> settingsFile;  // SettingsStore::file()
        std::optional<std::filesystem::path> userDefaults;  // UserDefaults::standardFile()
        std::function<BundleInfo()> bundle;                 // BundleInfo::main()
        Telemetry* telemetry = nullptr;                     // Telemetry::shared()
        Notifier* notifier = nullptr;                       // Notifier::shared()
        std::shared_ptr<HelperClient> helper;
        std::shared_ptr<Updater> updater;
        // Makes the tick timer on the read queue; empty: TickTimer::onQueue.
        TickTimer::Factory tickTimers;
        // Whether start() makes the hot key, the watchers and the sleep observer.
        bool systemWatchers = true;
        // Told the name of each start step as it runs.
        std::function<void(std::string_view step)> trace;
    };

    // The id of the built-in profile that leaves the fans to macOS.
    static constexpr const char* systemProfileID = "system";
    static constexpr std::size_t historyLimit = 600;

    // A real model reads the settings file, sets the language and the theme.
    // A preview model holds sample data and never touches the hardware, the
    // settings file or the helper. Neither starts anything.
    explicit AppModel(bool preview = false, QObject* parent = nullptr);
    AppModel(bool preview, Services services, QObject* parent = nullptr);
    ~AppModel() override;
    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    // --- Published ---------------------------------------------------------
    const Settings& settings() const { return settings_; }
    // The screens' one way to change a setting: every effective assignment is
    // saved at once and then applied piecewise; an equal value does nothing.
    void setSettings(Settings settings);
    const std::string& activeProfileID() const { return activeProfileID_; }
    const ProfileRules::Reason& activeReason() const { return activeReason_; }
    // The localized message when the SMC could not be opened.
    const std::optional<std::string>& smcError() const { return smcError_; }
    // The folder the settings could not be saved to, while saves fail (no
    // home, a folder that cannot be written); none once a save works.
    const std::optional<std::string>& settingsUnsaved() const { return settingsUnsaved_; }
    bool onBattery() const { return onBattery_; }
    bool sleeping() const { return sleeping_; }
    // The problem-report sheet is open; set by the screens.
    bool showReport() const { return showReport_; }
    void setShowReport(bool show);
    // The appearance forced on the application; none follows the system.
    const std::optional<Appearance>& appearance() const { return appearance_; }

    // --- Announced only while watched --------------------------------------
    const std::vector<FanState>& fans() const { return fans_; }
    const ThermalSnapshot& snapshot() const { return snapshot_; }
    // Oldest first, at most 600 points.
    const std::vector<HistoryPoint>& history() const { return history_; }
    const FanCommand& command() const { return command_; }

    // --- Constant and internal state ---------------------------------------
    MenuBarStatus& status() const { return *status_; }
    HelperClient& helper() const { return *helper_; }
    // The time of the model's clock.
    Date now() const;
    Updater& updater() const { return *updater_; }
    bool preview() const { return preview_; }
    SerialQueue& readQueue() const { return *readQueue_; }
    const std::set<std::string>& watchers() const { return watchers_; }
    const std::set<std::string>& running() const { return running_; }
    const CurveEvaluator& evaluator() const { return evaluator_; }
    const HelperPacer& pacer() const { return pacer_; }
    const ManualCheck& manualCheck() const { return manualCheck_; }
    bool hasReaders() const { return fanReader_ && sensorReader_; }
    const TickTimer* timer() const { return timer_.get(); }
    double timerInterval() const { return timerInterval_; }
    const HotKey* hotKey() const { return hotKey_.get(); }

    // --- The control loop ---------------------------------------------------
    // Reads fans and sensors once on the read queue and applies the result on
    // the main thread; returns at once before the readers exist. The tick
    // timer's fires do the same from the read queue's own thread.
    void tick();
    // One decision step: the profile in force, the command, the helper.
    void evaluate();
    // Seconds: 1 while watched, 2 while a curve drives the fans, else 5.
    double wantedInterval() const;
    void scheduleTimer();
    // A user interface became visible (on) or hidden: keys "main" and "menu".
    void setWatching(const std::string& key, bool on);
    std::string menuBarText() const;

    // The fan targets for a percentage of every fan's range, clamped to 0...100,
    // or every fan back to macOS for none.
    static std::vector<FanTarget> targets(const std::vector<FanState>& fans, std::optional<double> percent);

    // --- Start, stop, sleep and wake ----------------------------------------
    void start();
    // Stops the timer, hands the fans back and flushes telemetry; at most about 3 s.
    void stop();
    // The system's will-sleep and did-wake notices.
    void systemWillSleep();
    void systemDidWake();
    // Sends the "launch" telemetry event.
    void launchEvent(const FanReader& fans, const SensorReader& sensors);
    // The sample data of a preview model.
    void fillPreview();
    // Synthetic data for the benchmark modes, on a preview model only: a
    // history of n points, and one step of new fans, readings and history.
    void benchFill(std::int64_t points);
    void benchTick(std::int64_t i);

    // --- Settings and profiles ----------------------------------------------
    // Telemetry allowed and onboarding done.
    bool telemetryAllowed() const { return telemetryAllowed(settings_); }
    static bool telemetryAllowed(const Settings& settings) { return settings.telemetry && settings.onboardingDone; }
    void configureHotKey();
    void applyTheme();
    // Among the built-ins, then the custom profiles; the system profile when no id matches.
    Profile profile(const std::string& id) const;
    // Why the profile in force is in force; none for the user's own choice.
    std::optional<std::string> reasonText() const;
    void choose(const std::string& id);
    // The next profile after the chosen one, wrapping.
    void cycleProfile();
    // A custom copy at the end of the list; gives the copy's id.
    std::string duplicate(const Profile& profile);
    // Stores an edited custom profile; built-ins and unknown ids change nothing.
    void update(const Profile& profile);
    // Removes the custom profile and every reference to it.
    void deleteProfile(const std::string& id);
    // None on success, else the failure's description.
    [[nodiscard]] std::optional<std::string> exportProfiles(const std::filesystem::path& to);
    struct ImportResult {
        // The profiles appended: all of the file's, unless a quit was asked meanwhile.
        std::int64_t imported = 0;
        std::optional<std::string> error;  // nothing was added when set
    };
    // Each profile is appended as its own settings assignment and save; the
    // saves reach the disk together when the import ends. It stops between
    // two appends once quitAsked says so, keeping what it appended.
    [[nodiscard]] ImportResult importProfiles(const std::filesystem::path& from);
    // Whether a quit of the application waits to be handled: long work on the
    // main thread asks between its steps and stops early. None by default.
    void setQuitAsked(std::function<bool()> asked) { quitAsked_ = std::move(asked); }

signals:
    // Before a published field changes, and before the readings change while watched.
    void willChange();
    // After that change.
    void changed();

private:
    class Change;

    // unreadable: the fan reader got no key's value (the SMC is out of reach).
    void update(std::vector<FanState> fans, ThermalSnapshot snapshot, bool unreadable = false);
    // The readers as the read queue holds them; only used on that queue.
    struct QueueReaders {
        std::shared_ptr<FanReader> fans;
        std::shared_ptr<SensorReader> sensors;
    };
    // One reading on the read queue, handed to the main thread.
    void read(const QueueReaders& readers);
    void checkManualOnce(double percent);
    void settingsChanged(const Settings& old);
    void refreshMenuBarText();
    void publishAppearance();
    void trace(std::string_view step) const;
    bool helperReady() const;
    // The helper's state as the "launch" event names it.
    std::string helperStateText() const;
    void announce();
    const Clock& clock() const;
    Scheduler& scheduler() const;
    Telemetry& telemetry() const;
    Notifier& notifier() const;
    UserDefaults& defaults() const;
    // Announces, assigns, and tells that it changed.
    template <class T>
    void publish(T& field, T value) {
        emit willChange();
        field = std::move(value);
        emit changed();
    }

    // Fields, in the order of the state they hold.
    Services services_;
    Settings settings_;
    // Why the settings file gave the defaults, until it is kept aside before
    // the first save.
    std::optional<std::string> unreadableSettings_;
    // Saves the settings; none in a preview.
    std::unique_ptr<SettingsWriter> settingsWriter_;
    std::function<bool()> quitAsked_;
    std::vector<FanState> fans_;
    ThermalSnapshot snapshot_;
    std::vector<HistoryPoint> history_;
    std::string activeProfileID_ = systemProfileID;
    ProfileRules::Reason activeReason_ = ProfileRules::Reason::chosen();
    FanCommand command_ = FanCommand::system();
    std::unique_ptr<MenuBarStatus> status_;
    std::optional<std::string> smcError_;
    // The last reading of the fans failed as a whole; smcError_ says so until one reads.
    bool readsFailing_ = false;
    std::optional<std::string> settingsUnsaved_;
    bool onBattery_ = false;
    bool sleeping_ = false;
    bool showReport_ = false;
    std::optional<Appearance> appearance_;
    std::set<std::string> watchers_;
    std::shared_ptr<HelperClient> helper_;
    std::shared_ptr<Updater> updater_;
    bool preview_;
    std::unique_ptr<UserDefaults> defaults_;
    std::shared_ptr<SMC> smc_;
    std::shared_ptr<FanReader> fanReader_;
    std::shared_ptr<SensorReader> sensorReader_;
    CurveEvaluator evaluator_;
    HelperPacer pacer_;
    std::set<std::string> running_;
    double timerInterval_ = 0;
    std::unique_ptr<PowerMonitor> power_;
    std::unique_ptr<AppWatcher> apps_;
    std::unique_ptr<HotKey> hotKey_;
    std::unique_ptr<SleepWakeObserver> observers_;
    ManualCheck manualCheck_;
    std::unique_ptr<Scheduler::Call> themeEvent_;
    std::unique_ptr<Scheduler::Call> launchEvent_;
    // Last but one, so that queued reads end before the fields they hand results to go.
    std::unique_ptr<SerialQueue> readQueue_;
    std::shared_ptr<QueueReaders> queueReaders_ = std::make_shared<QueueReaders>();
    // Last: it lives on the read queue and is dropped before it.
    std::unique_ptr<TickTimer> timer_;
};

}  // namespace morvane
