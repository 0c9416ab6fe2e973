#include "MorvaneFanControl/core/services/SleepWakeObserver.h"

#include <QMetaObject>
#include <QObject>

#include "MorvaneFanControl/core/support/MalformedEventLog.h"

namespace morvane {

SleepWakeObserver::SleepWakeObserver(std::function<void()> willSleep, std::function<void()> didWake)
    : willSleep_(std::move(willSleep)), didWake_(std::move(didWake)), context_(std::make_unique<QObject>()) {
    workspace::WorkspaceNotifications::Callbacks callbacks;
    callbacks.willSleep = [this] { deliver(willSleep_); };
    callbacks.didWake = [this] { deliver(didWake_); };
    callbacks.malformed = logMalformedEvent;
    auto notifications = workspace::WorkspaceNotifications::create(std::move(callbacks));
    if (!notifications) return;
    notifications_ = std::make_unique<workspace::WorkspaceNotifications>(std::move(*notifications));
    notifier_ =
        std::make_unique<StreamNotifier>(notifications_->fd(), [this] { return notifications_->readAvailable(); });
}

SleepWakeObserver::~SleepWakeObserver() = default;

bool SleepWakeObserver::watching() const { return notifier_ && notifier_->active(); }

void SleepWakeObserver::deliver(const std::function<void()>& callback) {
    // A step of its own on the main loop, after the notice has been read.
    QMetaObject::invokeMethod(
        context_.get(),
        [&callback] {
            if (callback) callback();
        },
        Qt::QueuedConnection);
}

}  // namespace morvane
