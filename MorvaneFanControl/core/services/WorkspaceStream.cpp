/*
 * Wraps each workspace callback so that the read only queues it onto context_ through later(). The
 * callback then runs as its own main-loop step after the read, and steps still pending are dropped
 * when context_ is deleted. Empty callbacks stay empty, so nothing is queued for them. The
 * caller's malformed callback is replaced by logMalformedEvent.
 */
#include "MorvaneFanControl/core/services/WorkspaceStream.h"

#include <QMetaObject>
#include <QObject>

#include "MorvaneFanControl/core/support/MalformedEventLog.h"
#include "MorvaneFanControl/core/support/StreamNotifier.h"

namespace morvane {

namespace {

using workspace::RunningApplication;

// The callback, run later by the given deferral; none when there is none.
std::function<void(const RunningApplication&)> deferred(std::function<void(const RunningApplication&)> callback,
                                                        const std::function<void(std::function<void()>)>& later) {
    // An empty callback stays empty instead of being wrapped, so no step is ever queued for it.
    if (!callback) return {};
    return [callback = std::move(callback), later](const RunningApplication& app) {
        // The application is copied into the step, because the step runs after the call that
        // passed the reference has returned.
        later([callback, app] { callback(app); });
    };
}

std::function<void()> deferred(std::function<void()> callback,
                               const std::function<void(std::function<void()>)>& later) {
    if (!callback) return {};
    return [callback = std::move(callback), later] { later(callback); };
}

}  // namespace

WorkspaceStream::WorkspaceStream(workspace::WorkspaceNotifications::Callbacks callbacks)
    : context_(std::make_unique<QObject>()) {
    // One forwarder to the member later(), copied into every wrapper; it captures this.
    const std::function<void(std::function<void()>)> later = [this](std::function<void()> step) {
        this->later(std::move(step));
    };
    workspace::WorkspaceNotifications::Callbacks deferredCallbacks;
    deferredCallbacks.didLaunch = deferred(std::move(callbacks.didLaunch), later);
    deferredCallbacks.didTerminate = deferred(std::move(callbacks.didTerminate), later);
    deferredCallbacks.willSleep = deferred(std::move(callbacks.willSleep), later);
    deferredCallbacks.didWake = deferred(std::move(callbacks.didWake), later);
    // The caller's malformed callback is dropped here, so malformed messages go to the log.
    deferredCallbacks.malformed = logMalformedEvent;
    auto notifications = workspace::WorkspaceNotifications::create(std::move(deferredCallbacks));
    // When creation fails, notifications_ and notifier_ stay null; watching() then returns false
    // and running() returns the empty list.
    if (!notifications) return;
    notifications_ = std::make_unique<workspace::WorkspaceNotifications>(std::move(*notifications));
    notifier_ =
        std::make_unique<StreamNotifier>(notifications_->fd(), [this] { return notifications_->readAvailable(); });
}

WorkspaceStream::~WorkspaceStream() = default;

bool WorkspaceStream::watching() const { return notifier_ && notifier_->active(); }

const std::vector<workspace::RunningApplication>& WorkspaceStream::running() const {
    // A function-local static gives a reference that stays valid for every caller when there are
    // no notifications.
    static const std::vector<workspace::RunningApplication> none;
    return notifications_ ? notifications_->running() : none;
}

void WorkspaceStream::later(std::function<void()> step) {
    // QueuedConnection posts the step even when called on context_'s thread, and Qt drops the step
    // if context_ is deleted first.
    QMetaObject::invokeMethod(context_.get(), std::move(step), Qt::QueuedConnection);
}

}  // namespace morvane
