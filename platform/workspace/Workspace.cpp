#include "platform/workspace/Workspace.h"

#include <algorithm>

namespace workspace {

namespace {

std::optional<RunningApplication> decodeApplication(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    const auto bundle = json.find("bundleId");
    const auto name = json.find("name");
    const auto pid = json.find("pid");
    if (bundle == json.end() || !bundle->is_string() || name == json.end() || !name->is_string() || pid == json.end() ||
        !pid->is_number_integer()) {
        return std::nullopt;
    }
    return RunningApplication{bundle->get<std::string>(), name->get<std::string>(), pid->get<std::int64_t>()};
}

std::optional<std::vector<RunningApplication>> decodeApplications(const nlohmann::json& message) {
    const auto list = message.find("applications");
    if (list == message.end() || !list->is_array()) return std::nullopt;
    std::vector<RunningApplication> apps;
    for (const auto& entry : *list) {
        if (auto app = decodeApplication(entry)) apps.push_back(std::move(*app));
    }
    return apps;
}

}  // namespace

std::optional<std::vector<RunningApplication>> runningApplications() {
    const auto answer = events::EventStream::query("applications", "applications");
    if (!answer) return std::nullopt;
    return decodeApplications(*answer);
}

std::optional<WorkspaceNotifications> WorkspaceNotifications::create(Callbacks callbacks) {
    WorkspaceNotifications notifications(std::move(callbacks));
    auto stream = events::EventStream::watch(
        {"workspace"}, [&](const nlohmann::json& message) { notifications.handle(message, false); });
    if (!stream) return std::nullopt;
    notifications.stream_ = std::move(*stream);
    return notifications;
}

bool WorkspaceNotifications::readAvailable() {
    return stream_.readAvailable([this](const nlohmann::json& message) { handle(message, true); });
}

void WorkspaceNotifications::handle(const nlohmann::json& message, bool notify) {
    const std::string event = message.value("event", "");
    if (event == "applications") {
        if (auto apps = decodeApplications(message)) running_ = std::move(*apps);
    } else if (event == "launched" || event == "terminated") {
        const auto app = decodeApplication(message.value("application", nlohmann::json()));
        if (!app) return;
        if (event == "launched") {
            running_.push_back(*app);
            if (notify && callbacks_.didLaunch) callbacks_.didLaunch(*app);
        } else {
            std::erase(running_, *app);
            if (notify && callbacks_.didTerminate) callbacks_.didTerminate(*app);
        }
    } else if (event == "willSleep") {
        if (notify && callbacks_.willSleep) callbacks_.willSleep();
    } else if (event == "didWake") {
        if (notify && callbacks_.didWake) callbacks_.didWake();
    }
}

}  // namespace workspace
