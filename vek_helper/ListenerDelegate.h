#pragma once
// Accepts the helper's connections: each one must satisfy the client
// requirement before any call reaches its service, gets a service of its own,
// and is counted. Each end of a checked connection is logged once its release,
// if any, is done: when the last connection ends, every fan goes back to macOS.
// The count changes on the main queue only.
//
// Refused connections are logged at a bounded rate, whoever floods the socket:
// the first refusal of a minute with its peer and reason, then at most one line
// a minute with how many more there were.

#include <sys/types.h>

#include <asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/xpc/ServerConnection.h"
#include "vek_helper/FanController.h"
#include "vek_helper/HelperLog.h"
#include "vek_helper/MainQueue.h"

namespace vek {

class ListenerDelegate : public std::enable_shared_from_this<ListenerDelegate> {
public:
    ListenerDelegate(FanController& controller, MainQueue& mainQueue, std::string requirement,
                     HelperLogSink log = helperLog);

    // Sets up and resumes the connection; true keeps it.
    bool shouldAcceptNewConnection(const std::shared_ptr<xpc::ServerConnection>& connection);

    // A connection was refused (main queue).
    void refused(uid_t user, pid_t process, const std::string& reason);

    // How long the refusals after a logged one are only counted.
    static constexpr std::chrono::seconds refusalWindow{60};

    // Accepted connections not yet invalidated (main queue).
    int connections() const { return connections_; }

private:
    FanController& controller_;
    MainQueue& mainQueue_;
    std::string requirement_;
    HelperLogSink log_;
    int connections_ = 0;
    asio::steady_timer refusals_;
    bool refusalWindowOpen_ = false;
    std::int64_t refusedInWindow_ = 0;
    void closeRefusalWindow();
};

}  // namespace vek
