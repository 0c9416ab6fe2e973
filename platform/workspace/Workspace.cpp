/*
 * Decodes the machine's application list and workspace events from JSON and keeps a local copy of
 * the running applications. runningApplications asks once through an event-stream query.
 * WorkspaceNotifications subscribes to the "workspace" stream: messages handed to it while the
 * stream is set up in create update the list without calling any callback, and later ones read by
 * readAvailable update it and call the matching callback. An "applications" message replaces the
 * whole list, "launched" appends one entry and "terminated" removes entries equal in all three
 * fields.
 */
#include "platform/workspace/Workspace.h"

#include <algorithm>

namespace workspace {

namespace {

RunningApplication decodeApplication(const Json& json) {
    // Each of the three fields must be present and of its type for the application to decode.
    JsonRead::object(json, "application");
    return RunningApplication{JsonRead::text(JsonRead::required(json, "bundleId"), "bundleId"),
                              JsonRead::text(JsonRead::required(json, "name"), "name"),
                              JsonRead::integer(JsonRead::required(json, "pid"), "pid")};
}

std::vector<RunningApplication> decodeApplications(const Json& message) {
    std::vector<RunningApplication> apps;
    // decodeApplication returns a plain value, so a failing entry fails the whole list; no partial
    // list comes back.
    for (const auto& entry : JsonRead::array(JsonRead::required(message, "applications"), "applications")) {
        apps.push_back(decodeApplication(entry));
    }
    return apps;
}

}  // namespace

std::optional<std::vector<RunningApplication>> runningApplications() {
    const auto answer = events::EventStream::query("applications", "applications");
    if (!answer) return std::nullopt;
    // The result is decoded's optional, so a failed decode also ends as none.
    return JsonRead::decoded([&] { return decodeApplications(*answer); });
}

std::optional<WorkspaceNotifications> WorkspaceNotifications::create(Callbacks callbacks) {
    WorkspaceNotifications notifications(std::move(callbacks));
    auto stream = events::EventStream::watch(
        {"workspace"}, [&](const Json& message) { notifications.handle(message, false); },
        notifications.callbacks_.malformed);
    if (!stream) return std::nullopt;
    notifications.stream_ = std::move(*stream);
    return notifications;
}

bool WorkspaceNotifications::readAvailable() {
    return stream_.readAvailable([this](const Json& message) { handle(message, true); });
}

// Decodes the whole message before acting on it, so that a malformed one
// changes nothing.
void WorkspaceNotifications::handle(const Json& message, bool notify) {
    const std::string event = events::eventName(message);
    if (event == "applications") {
        // Replaces the list wholesale, including any launches applied before.
        running_ = decodeApplications(message);
    } else if (event == "launched" || event == "terminated") {
        const auto app = decodeApplication(JsonRead::required(message, "application"));
        if (event == "launched") {
            running_.push_back(app);
            if (notify && callbacks_.didLaunch) callbacks_.didLaunch(app);
        } else {
            // Removes every entry equal in bundle identifier, name and pid; a termination for an
            // unknown application changes nothing but is still notified.
            std::erase(running_, app);
            if (notify && callbacks_.didTerminate) callbacks_.didTerminate(app);
        }
    } else if (event == "willSleep") {
        if (notify && callbacks_.willSleep) callbacks_.willSleep();
    } else if (event == "didWake") {
        if (notify && callbacks_.didWake) callbacks_.didWake();
    }
}

}  // namespace workspace
