// The menu-bar application's entry: one instance per user; a command-line
// mode runs instead of the application when asked for; SIGTERM and SIGINT end
// it the normal way, with the fans given back to macOS.
#include <QApplication>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "MorvaneFanControl/app/AppDelegate.h"
#include "MorvaneFanControl/app/QuitSignals.h"
#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/screens/common/OpaquePopups.h"
#include "MorvaneFanControl/screens/windows/ReopenChannel.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/ThemedStyle.h"
#include "platform/security/HardenedRuntime.h"

int main(int argc, char** argv) {
    using namespace morvane;
    // Before any thread starts: the helper talks only to a process nobody can trace.
    if (const auto failure = security::enableHardenedRuntime()) {
        std::fprintf(stderr, "MorvaneFanControl: %s\n", failure->c_str());
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MorvaneFanControl"));
    QApplication::setApplicationDisplayName(QStringLiteral("Morvane Fan Control"));
    QApplication::setOrganizationDomain(QStringLiteral("dev.morvane.fancontrol"));
    QApplication::setQuitOnLastWindowClosed(AppDelegate::applicationShouldTerminateAfterLastWindowClosed());
    kit::useInterfaceFont();
    kit::useThemedStyle();
    const OpaquePopups opaquePopups;

    AppDelegate delegate(std::make_unique<AppModel>(false));
    const std::vector<std::string> arguments(argv, argv + argc);
    if (auto status = delegate.applicationWillFinishLaunching(arguments)) return *status;

    const auto place = ReopenChannel::standardPlace();
    std::unique_ptr<ReopenChannel> reopen;
    if (!place.refusal.isEmpty()) {
        // Only a folder of the user's own is safe for the channel; without one
        // this instance runs alone and a later start does not find it.
        std::fprintf(stderr, "MorvaneFanControl: no instance channel: %s; running without it\n",
                     place.refusal.toLocal8Bit().constData());
    } else {
        reopen = std::make_unique<ReopenChannel>(place.name);
        if (reopen->askRunningInstance()) return 0;
        if (!reopen->listen()) {
            std::fputs("MorvaneFanControl: cannot claim the instance socket; is another instance starting?\n", stderr);
            return 1;
        }
        QObject::connect(reopen.get(), &ReopenChannel::reopen, &delegate,
                         [&delegate] { delegate.applicationShouldHandleReopen(); });
    }

    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &application, [] { QApplication::quit(); });
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &delegate,
                     [&delegate] { delegate.applicationWillTerminate(); });

    delegate.applicationDidFinishLaunching();
    const int status = QApplication::exec();
    delegate.applicationWillTerminate();
    return status;
}
