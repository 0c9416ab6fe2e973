#pragma once
// The workspace's notices, read from the main loop. Each notice runs its
// callback as a step of its own on the main loop, after the read that brought
// it, and notices not yet delivered are dropped with the stream. Malformed
// messages are logged. Without a machine to ask, the stream stays silent.

#include <functional>
#include <memory>
#include <vector>

#include "platform/workspace/Workspace.h"

class QObject;

namespace morvane {

class StreamNotifier;

class WorkspaceStream {
public:
    // Callbacks left empty are not called; the malformed callback is not used.
    explicit WorkspaceStream(workspace::WorkspaceNotifications::Callbacks callbacks);
    ~WorkspaceStream();
    WorkspaceStream(const WorkspaceStream&) = delete;
    WorkspaceStream& operator=(const WorkspaceStream&) = delete;

    bool watching() const;
    // The running applications as the notices read so far leave them; none
    // without a machine.
    const std::vector<workspace::RunningApplication>& running() const;

private:
    void later(std::function<void()> step);

    // Deliveries to the main loop are bound to it and dropped with the stream.
    std::unique_ptr<QObject> context_;
    std::unique_ptr<workspace::WorkspaceNotifications> notifications_;
    std::unique_ptr<StreamNotifier> notifier_;
};

}  // namespace morvane
