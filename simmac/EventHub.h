#pragma once
// The machine's end of the event stream (platform/events/EventStream.h): power,
// system-power and workspace notifications to watching clients, the sleep
// sequence that waits for every system-power client, and the control commands.

#include <sys/types.h>

#include <asio.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "simmac/Controller.h"
#include "simmac/Machine.h"

namespace simmac {

class EventHub final : public ControlSink {
public:
    using Socket = asio::local::stream_protocol::socket;

    struct Options {
        std::chrono::milliseconds sleepTimeout{30000};
        std::size_t maxClients = 256;
    };

    // owner: besides root, the one user whose control commands may change the machine.
    EventHub(asio::io_context& io, Machine& machine, const ClientCalls& calls, Options options, uid_t owner);
    ~EventHub() override;

    // Takes over an accepted connection.
    void accept(Socket socket);
    // Closes every connection (at stop).
    void closeAll();

    void powerChanged() override;
    void launched(const RunningApplication& app) override;
    void terminated(const RunningApplication& app) override;

private:
    class Session;
    friend class Session;
    enum Topic : std::uint8_t { power = 1, system = 2, workspace = 4 };

    // One round of asking every system-power client and waiting for them all.
    struct Round {
        std::uint32_t message = 0;
        std::map<std::int64_t, std::weak_ptr<Session>> pending;
        std::size_t asked = 0;
    };

    void received(const std::shared_ptr<Session>& session, const Json& message);
    void closed(Session* session);
    void control(const std::shared_ptr<Session>& session, const Json& message);
    void broadcast(Topic topic, const Json& message);
    // `ctl event TOPIC LINE`: the line, unchecked, to every client watching the topic.
    void sendRawEvent(const std::shared_ptr<Session>& session, const std::vector<std::string>& args);
    Json powerEvent() const;
    Json applicationsEvent() const;

    void startSleep(const std::shared_ptr<Session>& requester);
    void askAll(std::uint32_t message, std::function<void(std::size_t unanswered, std::size_t asked)> done);
    void allow(Session* session, std::int64_t id);
    void finishRound();
    void wake();

    asio::io_context& io_;
    Machine& machine_;
    Options options_;
    uid_t owner_;
    Controller controller_;
    std::set<std::shared_ptr<Session>> sessions_;
    std::int64_t nextId_ = 1;
    std::optional<Round> round_;
    std::function<void(std::size_t, std::size_t)> roundDone_;
    asio::steady_timer roundTimer_;
    std::uint64_t roundGeneration_ = 0;
    bool sleepUnderWay_ = false;
};

}  // namespace simmac
