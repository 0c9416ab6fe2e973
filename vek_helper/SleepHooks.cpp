#include "vek_helper/SleepHooks.h"

#include <fcntl.h>

#include "vek_helper/HelperLines.h"
#include "vek_helper/HelperLog.h"

namespace vek {

std::unique_ptr<SleepHooks> SleepHooks::start(MainQueue& mainQueue, FanController& controller) {
    std::unique_ptr<SleepHooks> hooks(new SleepHooks(mainQueue, controller));
    hooks->client_ = power::SystemPowerClient::registerForSystemPower(
        [raw = hooks.get()](std::uint32_t messageType, std::intptr_t argument) {
            raw->powerMessage(messageType, argument);
        },
        [](const std::string& description) { helperLog(HelperLines::malformedEvent(description)); });
    if (!hooks->client_) return nullptr;
    // The loop watches a duplicate, so that the client alone closes its socket.
    const int watched = ::fcntl(hooks->client_->fd(), F_DUPFD_CLOEXEC, 0);
    if (watched < 0) return nullptr;
    hooks->input_.assign(watched);
    hooks->wait();
    return hooks;
}

void SleepHooks::powerMessage(std::uint32_t messageType, std::intptr_t argument) {
    if (messageType == power::messageSystemWillSleep) {
        controller_.releaseAll(ReleaseReason::sleep);
        client_->allowPowerChange(argument);
    } else if (messageType == power::messageCanSystemSleep) {
        client_->allowPowerChange(argument);
    }
}

void SleepHooks::wait() {
    input_.async_wait(asio::posix::stream_descriptor::wait_read, [this](const std::error_code& error) {
        if (error) return;  // cancelled: the hooks are going
        // A machine that closed its stream sends no more messages.
        if (client_->readAvailable()) wait();
    });
}

}  // namespace vek
