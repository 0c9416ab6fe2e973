#pragma once
// The workspace of the simulated machine: its running applications, and
// notifications when one launches or terminates and when the system will sleep
// or did wake (see platform/events/EventStream.h for the wire).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/events/EventStream.h"

namespace workspace {

struct RunningApplication {
    std::string bundleIdentifier;
    std::string localizedName;
    std::int64_t processIdentifier = 0;

    bool operator==(const RunningApplication&) const = default;
};

// The applications running now; none when no machine answers.
std::optional<std::vector<RunningApplication>> runningApplications();

// No thread of its own: watch fd() and call readAvailable(). Callbacks left
// empty are not called.
class WorkspaceNotifications {
public:
    struct Callbacks {
        std::function<void(const RunningApplication&)> didLaunch;
        std::function<void(const RunningApplication&)> didTerminate;
        std::function<void()> willSleep;
        std::function<void()> didWake;
        // A message from the machine that was skipped, and why (see EventStream.h).
        events::EventStream::Malformed malformed;
    };

    // None when no machine answers.
    static std::optional<WorkspaceNotifications> create(Callbacks callbacks);

    int fd() const { return stream_.fd(); }
    // False once the machine went away; no more notifications come then.
    bool readAvailable();
    // The running applications, kept up to date by the notifications read so far.
    const std::vector<RunningApplication>& running() const { return running_; }

private:
    explicit WorkspaceNotifications(Callbacks callbacks) : callbacks_(std::move(callbacks)) {}
    void handle(const Json& message, bool notify);

    events::EventStream stream_;
    Callbacks callbacks_;
    std::vector<RunningApplication> running_;
};

}  // namespace workspace
