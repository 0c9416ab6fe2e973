#pragma once
// Keeps the application up to date from the web service: periodic checks of
// the release manifest (with the first-use-of-the-day, -week and -month flags),
// and the download, checksum, unpacking, signature check and replacement of the
// running bundle, followed by a relaunch.
//
// Every field lives on the main thread. Requests, downloads and the
// verification of a downloaded archive run on the updater's own queue; their
// outcomes hop back to the main thread before they touch any field.

#include <QObject>
#include <QUrl>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "MorvaneFanControl/core/support/UserDefaults.h"
#include "MorvaneFanControl/core/update/UpdatePhase.h"
#include "MorvaneFanControl/core/update/UpdateRelease.h"
#include "MorvaneFanControl/core/update/ZipExtraction.h"
#include "Quellis/identity/CodeIdentity.h"
#include "Quellis/support/Clock.h"
#include "Quellis/support/Date.h"
#include "platform/admin/AdminRunner.h"

class QTimer;

namespace morvane {

class Telemetry;
class UpdateSession;

class Updater : public QObject {
    Q_OBJECT
public:
    using Phase = UpdatePhase;
    using Release = UpdateRelease;
    // An error of the installation, with its localized text.
    struct Message {
        std::string text;
        bool operator==(const Message&) const = default;
    };
    // (period name, stamp): ("day", "2026-03-01"), ("week", "2026-W09"), ("month", "2026-03").
    using Periods = std::vector<std::pair<std::string, std::string>>;

    static constexpr std::string_view path = "/api/fan-control/update";
    // The application inside an update archive, directly in the unpack folder.
    static constexpr std::string_view appName = "Morvane Fan Control.app";
    // The bundle's main executable, started again after the replacement.
    static constexpr std::string_view executableName = "MorvaneFanControl";
    // No download grows past this, whatever size the manifest names; a
    // smaller size in the manifest is the limit then.
    static constexpr std::int64_t downloadLimit = std::int64_t{512} << 20;
    // A manifest larger than this is no manifest.
    static constexpr std::int64_t manifestLimit = std::int64_t{1} << 20;

    // Where the updater takes time, files and the platform from; the standard
    // options are the real ones.
    struct Options {
        QUrl endpoint;
        const Clock* clock = &Clock::system();
        // The period stamps' file.
        std::filesystem::path userDefaults;
        // The running build and the language sent with checks.
        std::int64_t runningBuild = 0;
        std::function<std::string()> language;
        // The running application's bundle ("… /Morvane Fan Control.app"); empty
        // when the program does not run from a bundle, which then is never replaced.
        std::filesystem::path bundle;
        // The requirement an unpacked application must meet.
        std::function<CodeIdentity::Requirement()> requirement;
        // A folder of the user's own (mode 0700) that holds downloads and the
        // unpack folders; empty: the user's runtime folder, else a private one.
        std::filesystem::path privateFolder;
        Telemetry* telemetry = nullptr;
        // Runs an AppleScript with administrator rights; blocking.
        std::function<admin::Result(std::string_view appleScript)> runAdministrator;
        // Starts a program detached; false when it could not be started.
        std::function<bool(const std::string& program, const std::vector<std::string>& arguments)> startDetached;
        // Asks the application to terminate normally.
        std::function<void()> terminate;
        std::chrono::milliseconds firstCheck{20'000};
        std::chrono::milliseconds checkInterval{21'600'000};
        // A check or download that receives nothing for this long fails.
        std::chrono::milliseconds networkTimeout{30'000};
        // A check ends within this; a download too, plus one second for every
        // downloadRate bytes that arrived (a minimum rate).
        std::chrono::milliseconds networkDeadline{60'000};
        std::int64_t downloadRate = 16 * 1024;
        std::int64_t downloadLimit = Updater::downloadLimit;
        ZipExtraction::Bounds unpackBounds;

        static Options standard();
    };

    explicit Updater(QObject* parent = nullptr);
    explicit Updater(Options options, QObject* parent = nullptr);
    ~Updater() override;
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    // --- Published: willChange() comes before each change, changed() after.
    // The newer release found by the last successful check.
    const std::optional<Release>& release() const { return release_; }
    const Phase& phase() const { return phase_; }
    // When the answer of the last check arrived.
    const std::optional<Date>& lastCheck() const { return lastCheck_; }

    // --- Not published.
    // The anonymous install identifier sent with checks; empty sends none.
    const std::string& installID() const { return installID_; }
    void setInstallID(std::string installID) { installID_ = std::move(installID); }
    // Install a newer release found by a background check without asking.
    bool autoInstall() const { return autoInstall_; }
    void setAutoInstall(bool autoInstall) { autoInstall_ = autoInstall; }
    // Whether the main window is closed; the application delegate sets it.
    void setWindowClosed(std::function<bool()> windowClosed);
    const QTimer* timer() const { return timer_; }

    // Removes what an update that ended with the process left behind, and
    // schedules the automatic checks: the first one 20 s from now, then one
    // every 6 hours. Call it once.
    void start();
    // Starts one check, unless a download or installation is under way.
    void check(bool userInitiated);
    // Downloads, verifies and installs the release; nothing without a release
    // or while a download or installation is under way.
    void install();

    // The running bundle's "CFBundleVersion" as a number (0 when it is none)
    // and "CFBundleShortVersionString" ("?" when it is none).
    static std::int64_t currentBuild();
    static std::string currentVersion();

    // The day, week (ISO-8601, Monday first, in the local time zone) and month
    // stamps of a date.
    static Periods stamps(Date now);
    // The periods whose stored stamp is missing or differs from now's.
    static Periods firstOfPeriods(Date now, const UserDefaults& defaults = UserDefaults());
    // Stores each stamp under its period's key.
    static void remember(const Periods& periods, UserDefaults defaults = UserDefaults());
    // The user-defaults key of a period name.
    static std::string_view periodKey(std::string_view period);

signals:
    void willChange();
    void changed();

private:
    struct Answer;
    void apply(const Answer& answer, bool userInitiated, const Periods& periods);
    void replaceAndRelaunch(const std::filesystem::path& app, const Release& release);
    // Announces and assigns.
    void setPhase(Phase phase);

    Options options_;
    std::optional<Release> release_;
    Phase phase_;
    std::optional<Date> lastCheck_;
    QTimer* timer_ = nullptr;
    std::string installID_;
    bool autoInstall_ = true;
    std::function<bool()> windowClosed_ = [] { return true; };
    // The network and the verification, off the main thread.
    std::unique_ptr<UpdateSession> session_;
};

}  // namespace morvane
