#pragma once
// The system's will-sleep and did-wake notices from the workspace. The
// callbacks run on the main thread. Without a machine to ask, the observer
// stays silent.

#include <functional>
#include <memory>

namespace morvane {

class WorkspaceStream;

class SleepWakeObserver {
public:
    SleepWakeObserver(std::function<void()> willSleep, std::function<void()> didWake);
    ~SleepWakeObserver();
    SleepWakeObserver(const SleepWakeObserver&) = delete;
    SleepWakeObserver& operator=(const SleepWakeObserver&) = delete;

    bool watching() const;

private:
    std::unique_ptr<WorkspaceStream> stream_;
};

}  // namespace morvane
