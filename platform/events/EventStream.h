#pragma once
// The simulated machine's event stream: power source, system power (sleep and
// wake) and workspace (running applications), on the Unix-domain stream socket
// "$SIMMAC_ROOT/var/run/simmac/events.sock".
//
// Wire format: UTF-8 JSON objects, one per line ("\n"), at most 65536 bytes a
// line, in both directions. A line that is not such an object, or an unknown
// "op", makes the machine answer {"event": "error", "error": TEXT} and close
// that connection.
//
// Client to machine:
//   {"op": "watch", "topics": ["power" | "system" | "workspace", ...]}
//       Starts the topics' notifications on this connection. The machine first
//       sends the current state of each topic ("power": a power event,
//       "workspace": an applications event), then {"event": "watching"}.
//       "system" registers the connection as a system-power client.
//   {"op": "allow", "id": N}
//       Allows the power change that system event N asked about.
//   {"op": "query", "what": "power" | "applications"}
//       One power or applications event in answer.
//   {"op": "ctl", "args": [TEXT, ...]}
//       A `simmac ctl` command; answer {"ok": true, "text": TEXT} or
//       {"ok": false, "error": TEXT}. Commands that change the machine are
//       taken only from root or from the user the machine runs as.
//
// Machine to client:
//   {"event": "power", "source": "battery" | "mains", "battery": BOOL}
//       "battery": whether the machine has one. Sent on every change.
//   {"event": "system", "message": M, "id": N}
//       System power, to "system" clients. M = 0xE0000270 (can the system
//       sleep?) and 0xE0000280 (the system will sleep) wait for an "allow" with
//       id N: the machine sleeps once every client allowed, or when the sleep
//       timeout (30 s unless set otherwise) has passed. After wake: M =
//       0xE0000320 (will power on), then 0xE0000300 (has powered on); these
//       need no answer.
//   {"event": "applications", "applications": [APP, ...]}
//   {"event": "launched", "application": APP}
//   {"event": "terminated", "application": APP}
//   {"event": "willSleep"}, {"event": "didWake"}
//       Workspace, to "workspace" clients. APP = {"bundleId": TEXT, "name": TEXT,
//       "pid": N}; pid tells instances of one application apart.
//
// EventStream is one client connection. It has no thread: the owner watches
// fd() for input (an asio descriptor, a QSocketNotifier, poll) and calls
// readAvailable(), which hands every complete message to the handler.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/FileDescriptor.h"

namespace events {

inline constexpr std::uint32_t messageCanSystemSleep = 0xE0000270;
inline constexpr std::uint32_t messageSystemWillSleep = 0xE0000280;
inline constexpr std::uint32_t messageSystemHasPoweredOn = 0xE0000300;
inline constexpr std::uint32_t messageSystemWillPowerOn = 0xE0000320;
inline constexpr std::size_t maxLineBytes = 65536;

// "$SIMMAC_ROOT/var/run/simmac/events.sock" (root as SystemPaths uses it).
std::filesystem::path eventsSocketPath();

class EventStream {
public:
    using Handler = std::function<void(const nlohmann::json& message)>;

    // A connection to the machine's events socket; none when no machine answers.
    static std::optional<EventStream> connect(const std::filesystem::path& socket = eventsSocketPath());

    // A closed stream. Moves, never copies.
    EventStream() = default;

    // The socket to watch for input; -1 once closed.
    int fd() const { return fd_.get(); }
    bool isOpen() const { return static_cast<bool>(fd_); }

    // Connects and starts watching topics. The state the machine sends first
    // goes to handler. None when no machine answers or it does not confirm in time.
    static std::optional<EventStream> watch(const std::vector<std::string>& topics, const Handler& handler);
    // One query on a connection of its own: the answer, an event named answerEvent;
    // none when no machine answers in time.
    static std::optional<nlohmann::json> query(const std::string& what, const std::string& answerEvent);

    // Sends one message; false (and closed) when the machine went away.
    bool send(const nlohmann::json& message);
    // Reads whatever has arrived without blocking and hands each complete
    // message to handler, in order; lines that are not JSON objects are
    // skipped. False (and closed) when the machine closed the stream or
    // broke the line limit.
    bool readAvailable(const Handler& handler);
    // Waits up to timeout for messages, handing each to handler, until one
    // satisfies done; false when it did not come (time out or closed).
    bool waitFor(const Handler& handler, const std::function<bool(const nlohmann::json&)>& done,
                 std::chrono::milliseconds timeout);

private:
    explicit EventStream(posix::FileDescriptor fd) : fd_(std::move(fd)) {}
    void close();

    posix::FileDescriptor fd_;
    std::string buffer_;
};

// How long a client waits for the machine's answer before giving up.
inline constexpr std::chrono::milliseconds answerTimeout{5000};

}  // namespace events
