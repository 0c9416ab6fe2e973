#pragma once
// The application's only link to the privileged helper: finds out whether it
// is installed and compatible, sends fan targets and heartbeats, asks it to
// give the fans back, and installs, updates and removes it with the installer
// script (HelperInstaller.cpp). One instance, made by the model.
//
// Every published field belongs to the main thread and is announced before it
// changes: willChange() right before the assignment, changed() right after.
// Replies, errors and the connection's end arrive on the connection queue and
// hop to the main thread; a hop that finds the client gone does nothing.

#include <QObject>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MorvaneFanControl/core/helper/HelperConnection.h"
#include "MorvaneFanControl/core/helper/HelperState.h"
#include "MorvaneFanControl/core/services/TelemetryEvent.h"
#include "Quellis/protocol/FanHelperProtocol.h"
#include "Quellis/protocol/FanTarget.h"
#include "Quellis/protocol/HelperStatus.h"
#include "platform/admin/AdminRunner.h"

namespace morvane {

class ConnectionQueue;

class HelperClient : public QObject {
    Q_OBJECT

public:
    using State = HelperState;

    // A lost connection is checked again after this.
    static constexpr std::chrono::milliseconds recheckAfterLoss{5000};
    // While the helper cannot be reached, each failed check is followed by
    // another, the wait doubling from recheckAfterLoss up to this, until the
    // helper answers (a supervisor may take a while to start it again).
    static constexpr std::chrono::milliseconds longestRecheck{30000};
    // The wait before the check that follows one that could not reach the
    // helper, after that many such checks in a row (1 for the first).
    static std::chrono::milliseconds recheckAfterFailures(int failures);
    // The helper is checked again this long after the installer script ended.
    static constexpr std::chrono::milliseconds recheckAfterInstall{1000};
    // The installer script's resource, and the one argument the program passes it.
    static constexpr std::string_view installerName = "install-helper";
    static constexpr std::string_view installerExtension = "sh";
    static constexpr std::string_view uninstallArgument = "--uninstall";

    // The platform seams; every one left empty takes the real thing.
    struct Options {
        // The simulated machine's root, below which the installed helper and
        // the service's socket live. Empty: SystemPaths::root().
        std::filesystem::path machineRoot;
        // Opens a connection to the helper's service. Empty: the service
        // transport, on the client's own connection queue.
        std::function<std::shared_ptr<HelperConnection>()> connect;
        // Runs an AppleScript with administrator rights; blocking, called on a
        // worker thread. Empty: admin::runAppleScript.
        std::function<admin::Result(std::string_view source)> runAppleScript;
        // The installer script, which runs as root. Empty: "install-helper.sh"
        // of the running program's own bundle (MORVANE_RESOURCES does not
        // choose it); tests give theirs here.
        std::function<std::optional<std::filesystem::path>()> installerScript;
        // Records a usage event. Empty: Telemetry::shared().
        std::function<void(TelemetryEvent event)> record;
        // Runs work on the main thread after the delay. Empty: a single-shot timer.
        std::function<void(std::chrono::milliseconds delay, std::function<void()> work)> after;
        // How long releaseAllAndWait waits at most.
        std::chrono::milliseconds releaseWait{1000};
    };

    explicit HelperClient(QObject* parent = nullptr);
    explicit HelperClient(Options options, QObject* parent = nullptr);
    ~HelperClient() override;

    // Published fields.
    const State& state() const { return state_; }
    // The last status reply that could be decoded.
    const std::optional<HelperStatus>& status() const { return status_; }
    // The localized text of the last apply error, or the installer's failure message.
    const std::optional<std::string>& lastError() const { return lastError_; }
    // The installer script is running.
    bool installing() const { return installing_; }
    // The version of an installed helper older than ours but still compatible.
    const std::optional<std::string>& olderVersion() const { return olderVersion_; }

    // Finds out whether the helper is installed and compatible; the answer
    // arrives later in state and olderVersion.
    void check();
    // Applies the targets in the helper, then refreshes status. Only when ready.
    // applied, when given, learns on the main thread whether the helper took
    // them (false for an error reply or targets that cannot be encoded); it is
    // not called when the call is lost with the connection.
    void send(const std::vector<FanTarget>& targets, std::function<void(bool applied)> applied = {});
    // Refreshes status; also the application's sign of life for the helper's
    // watchdog. Only when ready.
    void heartbeat();
    // Asks the helper to give every fan back to macOS; does not wait. Only when ready.
    void releaseAll();
    // The same, but waits until the helper replies or the call fails, at most
    // the options' releaseWait; true when one of them came in time. Returns
    // false at once unless ready.
    bool releaseAllAndWait();

    // The localized message for an apply reply code ("fuse:97", "set:1:...", "bad").
    static std::string describe(std::string_view reply);

    // Installs or updates the helper: run() without arguments.
    void install();
    // Gives the fans back (releaseAllAndWait), then run() with "--uninstall".
    // Does nothing while a run is under way.
    void uninstall();
    // Runs the installer script with the arguments as root after the
    // administrator prompt; returns at once. completion, when given, gets the
    // success flag on the main thread. While a run is under way, another one is
    // refused: nothing runs and completion gets false at once.
    void run(std::vector<std::string> arguments, std::function<void(bool ok)> completion = {});

signals:
    // Before a published field changes.
    void willChange();
    // After a published field changed.
    void changed();

private:
    using ErrorHandler = std::function<void(std::uint64_t connection, const std::string& error)>;

    // A proxy on the open connection, opened first when there is none. The
    // error handler runs on the connection queue with the connection's serial.
    std::shared_ptr<FanHelperProtocol> proxy(ErrorHandler errorHandler);
    void lostConnection(std::uint64_t connection, const std::string& error);
    // A check could not reach the helper: the next one is scheduled with the back-off.
    void unreachable();
    void setLastError(std::optional<std::string> error);
    void setStatus(std::optional<HelperStatus> status);
    // Sends statusWithReply: through the proxy and publishes the decoded reply.
    void requestStatus(FanHelperProtocol& helper);
    ErrorHandler lostConnectionHandler();

    // Announces, assigns, and tells that it changed.
    template <class T>
    void publish(T& field, T value) {
        emit willChange();
        field = std::move(value);
        emit changed();
    }

    Options options_;
    State state_;
    std::optional<HelperStatus> status_;
    std::optional<std::string> lastError_;
    bool installing_ = false;
    std::optional<std::string> olderVersion_;
    // Checks in a row that could not reach the helper, and whether the next one is scheduled.
    int failedChecks_ = 0;
    bool recheckScheduled_ = false;

    // The last status reply handed to the main thread, kept where the replies
    // arrive, so that a heartbeat whose answer repeats it wakes nobody.
    class LastReply {
    public:
        // True, and remembered, when data differs from the last reply.
        bool changes(const std::string& data) {
            std::lock_guard lock(mutex_);
            if (last_ == data) return false;
            last_ = data;
            return true;
        }

    private:
        std::mutex mutex_;
        std::optional<std::string> last_;
    };
    std::shared_ptr<LastReply> lastStatusReply_ = std::make_shared<LastReply>();

    std::shared_ptr<HelperConnection> connection_;
    // Counts the connections opened; the held one's number, so that the end of
    // an older connection never touches a newer one.
    std::uint64_t connectionSerial_ = 0;
    // The connection's thread, from the first connection on; the destructor
    // ends the connection before it.
    std::unique_ptr<ConnectionQueue> queue_;
};

}  // namespace morvane
