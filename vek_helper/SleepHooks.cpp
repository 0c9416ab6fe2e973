/*
 * Watches the machine's system-power messages for SleepHooks: a Source yields Notices, whose
 * descriptor is duplicated and waited on by the main queue's event loop. powerMessage releases
 * every fan on will-sleep and then allows the change, and allows can-sleep at once. When
 * registration fails or the stream ends, lost schedules a retry that tick performs with a doubling
 * back-off. Answers asked for during registration wait in allowLater_ until notices_ is set.
 */
#include "vek_helper/SleepHooks.h"

#include <fcntl.h>

#include <algorithm>
#include <utility>

#include "vek_helper/HelperLines.h"

namespace vek {

namespace {

class SystemPowerNotices final : public SleepHooks::Notices {
public:
    explicit SystemPowerNotices(power::SystemPowerClient client) : client_(std::move(client)) {}
    int fd() const override { return client_.fd(); }
    bool readAvailable() override { return client_.readAvailable(); }
    bool allowPowerChange(std::intptr_t argument) override { return client_.allowPowerChange(argument); }

private:
    power::SystemPowerClient client_;
};

}  // namespace

SleepHooks::Source SleepHooks::systemPower() {
    return [](power::SystemPowerClient::Callback callback,
              events::EventStream::Malformed malformed) -> std::unique_ptr<Notices> {
        auto client = power::SystemPowerClient::registerForSystemPower(std::move(callback), std::move(malformed));
        if (!client) return nullptr;
        return std::make_unique<SystemPowerNotices>(std::move(*client));
    };
}

SleepHooks::SleepHooks(MainQueue& mainQueue, FanController& controller, const Clock& clock, Source source,
                       HelperLogSink log)
    : controller_(controller), clock_(clock), source_(std::move(source)), log_(std::move(log)), input_(mainQueue) {}

std::unique_ptr<SleepHooks> SleepHooks::start(MainQueue& mainQueue, FanController& controller, const Clock& clock,
                                              Source source, HelperLogSink log) {
    std::unique_ptr<SleepHooks> hooks(new SleepHooks(mainQueue, controller, clock, std::move(source), std::move(log)));
    // A failed first registration is logged and schedules the first retry retryFirst from now; the
    // hooks are returned either way, just not watching.
    if (!hooks->registerNow()) hooks->lost();
    return hooks;
}

void SleepHooks::tick() {
    if (!retryAt_ || clock_.monotonic() < *retryAt_) return;
    if (registerNow()) {
        retryAt_.reset();
        retryAfter_ = retryFirst;
        log_(HelperLines::watchingSleep());
        return;
    }
    // Example: lost sets retryAfter_ to 2 s; each failed retry then doubles the wait to 4, 8, 16,
    // 32 seconds and stays at 60 once retryLongest is reached.
    retryAfter_ = std::min<std::chrono::steady_clock::duration>(retryAfter_ * 2, retryLongest);
    retryAt_ = clock_.monotonic() + retryAfter_;
}

bool SleepHooks::registerNow() {
    auto notices =
        source_([this](std::uint32_t messageType, std::intptr_t argument) { powerMessage(messageType, argument); },
                [this](const std::string& description) { log_(HelperLines::malformedEvent(description)); });
    if (!notices) {
        // With no notices there is nothing to answer the deferred requests on, so they are
        // dropped.
        allowLater_.clear();
        return false;
    }
    // The loop watches a duplicate, so that the notices alone close their socket.
    const int watched = ::fcntl(notices->fd(), F_DUPFD_CLOEXEC, 0);
    if (watched < 0) {
        allowLater_.clear();
        return false;
    }
    notices_ = std::move(notices);
    input_.assign(watched);
    // std::exchange empties allowLater_ before answering, so the list starts clear for the next
    // registration.
    for (const auto argument : std::exchange(allowLater_, {})) notices_->allowPowerChange(argument);
    wait();
    return true;
}

void SleepHooks::lost() {
    log_(HelperLines::cannotWatchSleep());
    retryAfter_ = retryFirst;
    retryAt_ = clock_.monotonic() + retryAfter_;
}

void SleepHooks::powerMessage(std::uint32_t messageType, std::intptr_t argument) {
    const bool willSleep = messageType == power::messageSystemWillSleep;
    // Any other message type is ignored and left unanswered.
    if (!willSleep && messageType != power::messageCanSystemSleep) return;
    if (willSleep) controller_.releaseAll(ReleaseReason::sleep);
    // Asked while the registration was still being confirmed.
    if (!notices_) {
        allowLater_.push_back(argument);
        return;
    }
    notices_->allowPowerChange(argument);
}

void SleepHooks::wait() {
    input_.async_wait(asio::posix::stream_descriptor::wait_read, [this](const std::error_code& error) {
        if (error) return;  // cancelled: the hooks are going
        // readAvailable hands pending messages to powerMessage; true means the stream is still
        // alive, so the wait is armed again.
        if (notices_->readAvailable()) {
            wait();
            return;
        }
        // A machine that closed its stream sends no more messages: register again.
        input_.close();
        notices_.reset();
        lost();
    });
}

}  // namespace vek
