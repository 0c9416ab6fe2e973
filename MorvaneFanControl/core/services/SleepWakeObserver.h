#pragma once
// The system's will-sleep and did-wake notices from the workspace. The
// callbacks run on the main thread. Without a machine to ask, the observer
// stays silent.

#include <functional>
#include <memory>

#include "MorvaneFanControl/core/support/StreamNotifier.h"
#include "platform/workspace/Workspace.h"

class QObject;

namespace morvane {

class SleepWakeObserver {
public:
    SleepWakeObserver(std::function<void()> willSleep, std::function<void()> didWake);
    ~SleepWakeObserver();
    SleepWakeObserver(const SleepWakeObserver&) = delete;
    SleepWakeObserver& operator=(const SleepWakeObserver&) = delete;

    bool watching() const;

private:
    void deliver(const std::function<void()>& callback);

    std::function<void()> willSleep_;
    std::function<void()> didWake_;
    // Deliveries to the main loop are bound to it and dropped with the observer.
    std::unique_ptr<QObject> context_;
    std::unique_ptr<workspace::WorkspaceNotifications> notifications_;
    std::unique_ptr<StreamNotifier> notifier_;
};

}  // namespace morvane
