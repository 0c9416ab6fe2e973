#include "MorvaneFanControl/core/services/AppWatcher.h"

#include <QMetaObject>
#include <QObject>

#include "MorvaneFanControl/core/support/MalformedEventLog.h"
#include "MorvaneFanControl/core/support/StreamNotifier.h"
#include "platform/workspace/Workspace.h"

namespace morvane {

namespace {

std::set<std::string> identifiers(const std::vector<workspace::RunningApplication>& apps) {
    std::set<std::string> ids;
    for (const auto& app : apps) {
        if (!app.bundleIdentifier.empty()) ids.insert(app.bundleIdentifier);
    }
    return ids;
}

}  // namespace

std::set<std::string> AppWatcher::running() {
    const auto apps = workspace::runningApplications();
    return apps ? identifiers(*apps) : std::set<std::string>{};
}

AppWatcher::AppWatcher(Callback onChange) : onChange_(std::move(onChange)), context_(std::make_unique<QObject>()) {
    workspace::WorkspaceNotifications::Callbacks callbacks;
    callbacks.didLaunch = [this](const workspace::RunningApplication&) { changed(); };
    callbacks.didTerminate = [this](const workspace::RunningApplication&) { changed(); };
    callbacks.malformed = logMalformedEvent;
    auto notifications = workspace::WorkspaceNotifications::create(std::move(callbacks));
    if (!notifications) return;
    notifications_ = std::make_unique<workspace::WorkspaceNotifications>(std::move(*notifications));
    notifier_ =
        std::make_unique<StreamNotifier>(notifications_->fd(), [this] { return notifications_->readAvailable(); });
}

AppWatcher::~AppWatcher() = default;

bool AppWatcher::watching() const { return notifier_ && notifier_->active(); }

void AppWatcher::changed() {
    // The set as it stands when the notice is delivered; the notice itself
    // is not looked at. Dropped when the watcher is gone.
    QMetaObject::invokeMethod(
        context_.get(),
        [this] {
            if (onChange_ && notifications_) onChange_(identifiers(notifications_->running()));
        },
        Qt::QueuedConnection);
}

}  // namespace morvane
