#include "vek_helper/HelperDaemon.h"

#include <asio/signal_set.hpp>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "Quellis/identity/CodeIdentity.h"
#include "Quellis/protocol/HelperInfo.h"
#include "Quellis/smc/SMCError.h"
#include "Quellis/support/SystemPaths.h"
#include "platform/posix/ChildCall.h"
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

std::vector<int> terminationSignals() {
    // Every signal whose default action ends the process and that can be
    // caught from the main queue. The faults (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
    // SIGTRAP, SIGSYS, SIGABRT) cannot: the supervisor starts a helper that
    // crashed again, and its start gives the fans back.
    std::vector<int> numbers{SIGTERM,   SIGINT,  SIGHUP, SIGQUIT, SIGUSR1,   SIGUSR2, SIGALRM,
                             SIGVTALRM, SIGPROF, SIGIO,  SIGPWR,  SIGSTKFLT, SIGXCPU, SIGXFSZ};
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) numbers.push_back(number);
    return numbers;
}

namespace {

// The requirement its clients must meet, from the helper's own signature. It is
// read in a child process, like every peer check (see run): reading a
// signature loads the crypto library's code and tables, which the daemon would
// otherwise keep resident for as long as it runs.
CodeIdentity::Requirement clientRequirement() {
    const auto answer = posix::callInChild([] {
        const auto requirement = CodeIdentity::requirement(HelperInfo::appIdentifier);
        return (requirement.strong ? "1" : "0") + requirement.text;
    });
    if (!answer || answer->empty()) return CodeIdentity::requirement(HelperInfo::appIdentifier);
    return {answer->substr(1), answer->front() == '1'};
}

}  // namespace

int run() {
    // Before the first log line: a log whose reader left gives a failed write, not an end.
    std::signal(SIGPIPE, SIG_IGN);
    MainQueue mainQueue;

    const auto requirement = clientRequirement();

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
    // The helper runs on one thread, as a check in a child requires.
    listener->setPeerCheck(xpc::PeerCheck::inChild);
    listener->setDelegate([delegate](const std::shared_ptr<xpc::ServerConnection>& connection) {
        return delegate->shouldAcceptNewConnection(connection);
    });
    listener->setRefusalHandler([delegate, &mainQueue](uid_t user, pid_t process, const std::string& reason) {
        asio::post(mainQueue, [delegate, user, process, reason] { delegate->refused(user, process, reason); });
    });
    listener->resume();

    // Ignored until the set below takes them, so that none can end the helper
    // without the release.
    for (const int number : terminationSignals()) std::signal(number, SIG_IGN);
    asio::signal_set signals(mainQueue);
    for (const int number : terminationSignals()) signals.add(number);
    signals.async_wait([&](const std::error_code& error, int) {
        if (error) return;
        controller->releaseAll(ReleaseReason::shutdown);
        mainQueue.stop();
    });

    // A helper that cannot watch for sleep yet says so and tries again on the ticks.
    const auto sleepHooks = SleepHooks::start(mainQueue, *controller);

    TickTimer timer(mainQueue, std::chrono::seconds(2), [&] {
        controller->tick();
        sleepHooks->tick();
    });
    timer.start();

    mainQueue.run();
    return 0;
}

}  // namespace HelperDaemon

}  // namespace vek
