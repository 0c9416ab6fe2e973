#include "vek_helper/HelperDaemon.h"

#include <asio/signal_set.hpp>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "Quellis/identity/CodeIdentity.h"
#include "Quellis/protocol/HelperInfo.h"
#include "Quellis/smc/SMCError.h"
#include "Quellis/support/SystemPaths.h"
#include "platform/xpc/Listener.h"
#include "platform/xpc/ServiceSocket.h"
#include "vek_helper/FanController.h"
#include "vek_helper/HelperLines.h"
#include "vek_helper/HelperLog.h"
#include "vek_helper/ListenerDelegate.h"
#include "vek_helper/MainQueue.h"
#include "vek_helper/SleepHooks.h"
#include "vek_helper/TickTimer.h"

namespace vek {

namespace HelperDaemon {

int run() {
    MainQueue mainQueue;

    const auto requirement = CodeIdentity::requirement(HelperInfo::appIdentifier);

    std::optional<FanController> controller;
    try {
        controller.emplace(requirement.strong ? "certificate" : "identifier");
    } catch (const SMCError& error) {
        helperLog(HelperLines::cannotOpenSMC(error.description()));
        return 1;
    }

    if (!requirement.strong) {
        helperLog(HelperLines::adHocBuild());
    }

    const auto delegate = std::make_shared<ListenerDelegate>(*controller, mainQueue, requirement.text);
    std::shared_ptr<xpc::Listener> listener;
    try {
        listener = xpc::Listener::create(mainQueue.get_executor(),
                                         xpc::servicePath(SystemPaths::root(), HelperInfo::machService));
    } catch (const std::exception& error) {
        helperLog(HelperLines::cannotListen(error.what()));
        controller->releaseAll(std::nullopt);
        return 1;
    }
    listener->setDelegate([delegate](const std::shared_ptr<xpc::ServerConnection>& connection) {
        return delegate->shouldAcceptNewConnection(connection);
    });
    listener->resume();

    // Ignored until the handler below is in place; the signal set then takes them.
    std::signal(SIGTERM, SIG_IGN);
    std::signal(SIGINT, SIG_IGN);
    asio::signal_set signals(mainQueue, SIGTERM, SIGINT);
    signals.async_wait([&](const std::error_code& error, int) {
        if (error) return;
        controller->releaseAll(ReleaseReason::shutdown);
        mainQueue.stop();
    });

    const auto sleepHooks = SleepHooks::start(mainQueue, *controller);

    TickTimer timer(mainQueue, std::chrono::seconds(2), [&] { controller->tick(); });
    timer.start();

    mainQueue.run();
    return 0;
}

}  // namespace HelperDaemon

}  // namespace vek
