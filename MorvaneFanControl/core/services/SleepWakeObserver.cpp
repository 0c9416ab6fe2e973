#include "MorvaneFanControl/core/services/SleepWakeObserver.h"

#include "MorvaneFanControl/core/services/WorkspaceStream.h"

namespace morvane {

SleepWakeObserver::SleepWakeObserver(std::function<void()> willSleep, std::function<void()> didWake) {
    // Each notice a step of its own on the main loop, after it has been read.
    workspace::WorkspaceNotifications::Callbacks callbacks;
    callbacks.willSleep = std::move(willSleep);
    callbacks.didWake = std::move(didWake);
    stream_ = std::make_unique<WorkspaceStream>(std::move(callbacks));
}

SleepWakeObserver::~SleepWakeObserver() = default;

bool SleepWakeObserver::watching() const { return stream_->watching(); }

}  // namespace morvane
