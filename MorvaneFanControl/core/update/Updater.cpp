/*
 * Drives the update cycle on the main thread. start clears leftovers and arms a first check and a
 * repeating timer. check builds the manifest query and lets UpdateSession fetch it on the queue;
 * apply then sets the phase back on the main thread and may call install. install downloads and
 * verifies on the queue, and replaceAndRelaunch swaps the bundle there, then back on the main
 * thread starts a relaunch shell and asks the application to quit. Every phase change sits between
 * willChange and changed, and phase_.busy() stops a check, late answer or install from overlapping
 * a download or installation.
 */
#include "MorvaneFanControl/core/update/Updater.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QUrlQuery>
#include <algorithm>

#include "MorvaneFanControl/core/network/BoundedTransfer.h"
#include "MorvaneFanControl/core/services/Telemetry.h"
#include "MorvaneFanControl/core/services/TelemetryEvent.h"
#include "MorvaneFanControl/core/support/BundleInfo.h"
#include "MorvaneFanControl/core/support/MainThread.h"
#include "MorvaneFanControl/core/support/ServiceAddress.h"
#include "MorvaneFanControl/core/update/BundleReplacement.h"
#include "MorvaneFanControl/core/update/PrivateFolder.h"
#include "MorvaneFanControl/core/update/UpdateLeftovers.h"
#include "MorvaneFanControl/core/update/UpdateSession.h"
#include "MorvaneFanControl/core/update/UpdateVerification.h"
#include "Quellis/l10n/L10n.h"
#include "Quellis/protocol/HelperInfo.h"
#include "Quellis/support/Bundle.h"

namespace morvane {

namespace fs = std::filesystem;

namespace {

// The bundle around the running executable ("X.app/Contents/MacOS/program"),
// or empty when the program does not run from a bundle.
fs::path runningBundle() {
    const auto executable = Bundle::executablePath();
    const auto macOS = executable.parent_path();
    const auto contents = macOS.parent_path();
    const auto bundle = contents.parent_path();
    // Example: /Applications/X.app/Contents/MacOS/program gives /Applications/X.app; an executable
    // in a build folder fails one of the three name checks, and the empty result turns off both
    // replacement and leftover cleanup.
    if (macOS.filename() != "MacOS" || contents.filename() != "Contents" || bundle.extension() != ".app") return {};
    return bundle;
}

}  // namespace

// What one check hands from the queue to the main thread: status 0 when no HTTP answer came, a
// release only when the body parsed and its archive URL was accepted, and error set from a
// transfer failure.
struct Updater::Answer {
    int status = 0;
    std::optional<Release> release;
    std::optional<std::string> error;
};

Updater::Options Updater::Options::standard() {
    Options options;
    options.endpoint = ServiceAddress::endpoint(path);
    options.userDefaults = UserDefaults::standardFile();
    options.runningBuild = currentBuild();
    // language is called at each check and requirement at each verification, so both follow later
    // changes rather than being fixed here.
    options.language = [] { return L10n::current(); };
    options.bundle = runningBundle();
    options.requirement = [] { return CodeIdentity::requirement(HelperInfo::appIdentifier); };
    options.telemetry = &Telemetry::shared();
    options.runAdministrator = [](std::string_view source) { return admin::runAppleScript(source); };
    options.startDetached = [](const std::string& program, const std::vector<std::string>& arguments) {
        QStringList list;
        for (const auto& argument : arguments) list << QString::fromStdString(argument);
        return QProcess::startDetached(QString::fromStdString(program), list);
    };
    // Queued, so quit runs from the event loop after the current main-thread task instead of
    // inside it.
    options.terminate = [] {
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    };
    return options;
}

Updater::Updater(QObject* parent) : Updater(Options::standard(), parent) {}

// options_ is declared before session_, so the Timing built here reads the options already moved
// in.
Updater::Updater(Options options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      session_(std::make_unique<UpdateSession>(UpdateSession::Timing{options_.networkTimeout, options_.networkDeadline,
                                                                     options_.downloadRate, options_.endpoint})) {}

Updater::~Updater() {
    // Stops the queue first, so that no outcome is on its way to this object.
    session_.reset();
}

void Updater::setWindowClosed(std::function<bool()> windowClosed) {
    // An empty function is replaced by one that answers true, so apply can call windowClosed_
    // without checking it.
    windowClosed_ = windowClosed ? std::move(windowClosed) : [] { return true; };
}

std::int64_t Updater::currentBuild() { return BundleInfo::main().build(); }
std::string Updater::currentVersion() { return BundleInfo::main().version(); }

void Updater::setPhase(Phase phase) {
    // Setting the current phase again emits nothing.
    if (phase == phase_) return;
    emit willChange();
    phase_ = std::move(phase);
    emit changed();
}

void Updater::start() {
    // Updates happen only to a bundle: a program that runs from none (a test,
    // a build folder) leaves the user's runtime folder alone.
    if (!options_.bundle.empty()) {
        // Cleanup uses the configured private folder, else the runtime folder, else an empty path.
        auto folder =
            options_.privateFolder.empty() ? PrivateFolder::runtime().value_or(fs::path()) : options_.privateFolder;
        session_->queue().async(
            [bundle = options_.bundle, folder = std::move(folder)] { UpdateLeftovers::remove(bundle, folder); });
    }
    // The lambdas check the QPointer, so a check that fires after the updater is gone does
    // nothing.
    QPointer<Updater> self(this);
    QTimer::singleShot(options_.firstCheck, this, [self] {
        if (self) self->check(false);
    });
    // A second call schedules cleanup and a first check again but never creates a second timer.
    if (timer_) return;
    timer_ = new QTimer(this);
    timer_->setTimerType(Qt::VeryCoarseTimer);
    timer_->setInterval(options_.checkInterval);
    connect(timer_, &QTimer::timeout, this, [self] {
        if (self) self->check(false);
    });
    timer_->start();
}

void Updater::check(bool userInitiated) {
    if (phase_.busy()) return;
    setPhase(Phase::checking);

    const UserDefaults defaults(options_.userDefaults);
    // Example: on the first check of a new week that is not a new month, day=1 and week=1 are
    // sent. The stamps are stored only after a 200 answer, so a failed check sends them again.
    auto periods = firstOfPeriods(options_.clock->now(), defaults);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("build"), QString::number(options_.runningBuild));
    // Without a language function, en is sent.
    query.addQueryItem(QStringLiteral("lang"), QString::fromStdString(options_.language ? options_.language() : "en"));
    if (!installID_.empty()) query.addQueryItem(QStringLiteral("install"), QString::fromStdString(installID_));
    for (const auto& [period, stamp] : periods) query.addQueryItem(QString::fromStdString(period), QStringLiteral("1"));
    auto url = options_.endpoint;
    url.setQuery(query);

    session_->get(url, manifestLimit,
                  [this, userInitiated, periods = std::move(periods),
                   service = options_.endpoint](UpdateSession::Response response) {
                      // Runs on the queue and works only on local copies; fields of this are read
                      // only after the hop to the main thread.
                      Answer answer{response.status, std::nullopt, std::nullopt};
                      if (response.failure != BoundedTransfer::Failure::none)
                          answer.error = BoundedTransfer::text(response.failure);
                      // A body that broke off is no manifest, even when its start reads as one.
                      if (!answer.error && !response.body.isEmpty())
                          answer.release = Release::fromBody(response.body.toStdString());
                      // The archive comes over https (or from the loopback service), never
                      // from a file, a data address or plain http elsewhere.
                      if (answer.release && !BoundedTransfer::acceptedTarget(answer.release->url, service))
                          answer.release.reset();
                      MainThread::async(this, [this, answer = std::move(answer), userInitiated, periods] {
                          apply(answer, userInitiated, periods);
                      });
                  });
}

void Updater::apply(const Answer& answer, bool userInitiated, const Periods& periods) {
    // The service has counted the flags of every 200 answer.
    if (answer.status == 200) remember(periods, UserDefaults(options_.userDefaults));
    // A late answer must not take over a download or installation under way.
    if (phase_.busy()) return;

    emit willChange();
    // lastCheck_ is set for every answer that gets past the busy test, failed ones included.
    lastCheck_ = options_.clock->now();
    bool installNow = false;
    // Example with running build 41: a 200 manifest for build 42 makes the release available,
    // while one for 41 or older clears release_ and gives upToDate. A 404 without a transfer error
    // also means upToDate. A 500, a lost connection or an unreadable 200 body shows a failure only
    // for a user check and otherwise falls back to idle.
    if (answer.status == 200 && answer.release) {
        if (options_.runningBuild < answer.release->build) {
            release_ = answer.release;
            phase_ = Phase::available;
            // Installing on its own needs a background check, autoInstall_ on and the main window
            // closed.
            installNow = autoInstall_ && !userInitiated && windowClosed_();
        } else {
            release_.reset();
            phase_ = Phase::upToDate;
        }
    } else if (answer.status == 404 && !answer.error) {
        phase_ = Phase::upToDate;
    } else if (userInitiated) {
        phase_ =
            Phase::failure(answer.error ? *answer.error : L10n::text("update.noServer", {{"status", answer.status}}));
    } else {
        phase_ = Phase::idle;
    }
    emit changed();
    // install runs after changed, so observers see available before downloading begins.
    if (installNow) install();
}

void Updater::install() {
    if (!release_ || phase_.busy()) return;
    // Copied, so the queue callback holds its own release rather than a reference into this.
    const auto release = *release_;
    // A private folder that is unset or fails the isPrivate test is replaced with a new one, and
    // the new path stays in options_ for later attempts.
    if (options_.privateFolder.empty() || !PrivateFolder::isPrivate(options_.privateFolder)) {
        options_.privateFolder = PrivateFolder::make().value_or(fs::path());
    }
    if (options_.privateFolder.empty()) {
        setPhase(Phase::failure(L10n::text("update.downloadFailed")));
        return;
    }
    setPhase(Phase::downloading);

    // Example: with the 512 MiB cap, a manifest size of 30 MiB limits the download to 30 MiB; a
    // missing, zero or negative size, or one above the cap, leaves 512 MiB.
    const auto limit =
        release.size && *release.size > 0 ? std::min(*release.size, options_.downloadLimit) : options_.downloadLimit;
    session_->download(
        release.url, options_.privateFolder, limit,
        [this, release, folder = options_.privateFolder, requirement = options_.requirement,
         bounds = options_.unpackBounds, runningBuild = options_.runningBuild](UpdateSession::Download download) {
            // verified marks an outcome worth reporting to telemetry: a too-large archive or a
            // finished verification, not a network or write failure.
            std::optional<fs::path> app;
            std::optional<Message> failure;
            bool verified = false;
            // An archive larger than its limit is reported to the user as unreadable.
            if (download.tooLarge) {
                failure = Message{L10n::text("update.unreadable")};
                verified = true;
            } else if (!download.file) {
                failure =
                    Message{download.failure != BoundedTransfer::Failure::none ? BoundedTransfer::text(download.failure)
                                                                               : L10n::text("update.downloadFailed")};
                if (download.writeError) qWarning("update: download not written: %s", download.writeError->c_str());
            } else {
                // Right here, while the downloaded file still exists.
                const UpdateVerification what{*download.file, folder,
                                              requirement ? requirement() : CodeIdentity::Requirement{}, bounds,
                                              runningBuild};
                auto outcome = verifyAndUnpack(what, release);
                verified = true;
                // Gone before the outcome is heard of; the application is unpacked.
                std::error_code ignored;
                // The archive is removed whatever the verification said; the session would
                // otherwise remove it when this callback returns.
                fs::remove(*download.file, ignored);
                if (auto* ok = std::get_if<VerifiedUpdate>(&outcome)) {
                    app = ok->app;
                } else {
                    failure = Message{std::get<RefusedUpdate>(outcome).text};
                }
            }
            // Only plain values cross to the main thread, where the phase changes.
            MainThread::async(this, [this, release, app, failure, verified] {
                if (failure) {
                    setPhase(Phase::failure(failure->text));
                    if (verified && options_.telemetry) {
                        options_.telemetry->event(TelemetryEvent::updateFailed(release.build, failure->text));
                    }
                    return;
                }
                setPhase(Phase::installing);
                // app is set whenever failure is not, because the only branch that leaves failure
                // empty is a verified outcome.
                replaceAndRelaunch(*app, release);
            });
        });
}

void Updater::replaceAndRelaunch(const fs::path& app, const Release& release) {
    const auto bundle = options_.bundle;
    // Nothing is left of an attempt, whatever its end: the unpacked copy may be large.
    const auto removeUnpacked = [folder = app.parent_path()] {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    };
    // Without a bundle nothing can be replaced; the unpacked copy is still removed, on the queue.
    if (bundle.empty()) {
        session_->queue().async(removeUnpacked);
        setPhase(Phase::failure(L10n::text("update.replaceFailed")));
        return;
    }
    if (options_.telemetry) {
        options_.telemetry->event(TelemetryEvent::updateInstalling(options_.runningBuild, release.build));
    }
    // The flush, the copy and the password dialog of the administrator runner
    // all wait; they do it on the queue, not on the main thread.
    auto* telemetry = options_.telemetry;
    // Copied out of options_, so the queued task does not read main-thread fields.
    auto runAdministrator = options_.runAdministrator;
    session_->queue().async([this, bundle, app, telemetry, runAdministrator, removeUnpacked] {
        if (telemetry) telemetry->flushAndWait(std::chrono::seconds(2));
        // replace returns a value only on failure; only then is the administrator runner tried
        // with BundleReplacement's AppleScript for the same bundle and app, which may show a
        // password dialog.
        bool replaced = !BundleReplacement::replace(bundle, app).has_value();
        if (!replaced && runAdministrator) replaced = runAdministrator(BundleReplacement::appleScript(bundle, app)).ok;
        // The bundle holds its own copy now: the unpacked one only takes room
        // (in the runtime folder, often memory).
        removeUnpacked();
        MainThread::async(this, [this, bundle, replaced] {
            if (!replaced) {
                setPhase(Phase::failure(L10n::text("update.replaceFailed")));
                return;
            }
            // For example <bundle>/Contents/MacOS/MorvaneFanControl, the new bundle's main
            // executable.
            const auto executable = bundle / "Contents" / "MacOS" / std::string(executableName);
            // Whether the shell starts is not worth failing over: the new bundle is in place.
            if (options_.startDetached) {
                (void)options_.startDetached("/bin/sh",
                                             {"-c", BundleReplacement::relaunchCommand(executable, ::getpid())});
            }
            // Quitting comes last; the phase stays installing while the application closes.
            if (options_.terminate) options_.terminate();
        });
    });
}

}  // namespace morvane
