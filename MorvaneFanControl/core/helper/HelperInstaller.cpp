// HelperClient's installer: runs "install-helper.sh" as root through the
// administrator prompt, publishes the outcome and checks the helper again.

#include <QThreadPool>

#include "MorvaneFanControl/core/helper/HelperClient.h"
#include "MorvaneFanControl/core/helper/InstallerCommand.h"
#include "MorvaneFanControl/core/support/MainThread.h"
#include "Quellis/l10n/L10n.h"

namespace morvane {

void HelperClient::install() { run({}, {}); }

void HelperClient::uninstall() {
    // A run under way is not joined by a second one; its fans stay as they are.
    if (installing_) return;
    releaseAllAndWait();
    run({std::string(uninstallArgument)}, {});
}

void HelperClient::run(std::vector<std::string> arguments, std::function<void(bool ok)> completion) {
    // One run at a time: a second prompt and script would race the first.
    if (installing_) {
        if (completion) completion(false);
        return;
    }
    const auto script = options_.installerScript();
    if (!script) {
        publish(state_, State::failed(L10n::text("helper.missingInstaller")));
        if (completion) completion(false);
        return;
    }
    publish(installing_, true);
    // The script replaces or stops the helper this connection leads to.
    if (connection_) connection_->invalidate();
    connection_.reset();

    std::string source = InstallerCommand::appleScript(InstallerCommand::commandLine(*script, arguments),
                                                       L10n::text("helper.passwordPrompt"));
    const bool uninstalling = !arguments.empty();
    QThreadPool::globalInstance()->start([runAppleScript = options_.runAppleScript, source = std::move(source),
                                          hop = MainThread::to(this), uninstalling,
                                          completion = std::move(completion)]() mutable {
        admin::Result result = runAppleScript(source);
        hop([result = std::move(result), uninstalling, completion = std::move(completion)](HelperClient& client) {
            client.publish(client.installing_, false);
            // A message with -128 is the user cancelling the prompt: nothing to show.
            if (!result.ok && !result.message.empty() && result.message.find("-128") == std::string::npos) {
                client.publish(client.lastError_, std::optional<std::string>(result.message));
                client.options_.record(
                    TelemetryEvent::helperError(result.message, uninstalling ? "uninstall" : "install"));
            }
            client.options_.record(TelemetryEvent::helperInstall(result.ok, uninstalling));
            client.options_.after(recheckAfterInstall, [target = QPointer<HelperClient>(&client)] {
                if (target) target->check();
            });
            if (completion) completion(result.ok);
        });
    });
}

}  // namespace morvane
