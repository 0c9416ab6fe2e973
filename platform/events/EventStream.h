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
//
// The machine is an outside input: a line that is not a JSON object, or a
// message that its handler cannot decode (the handler reads it with the
// platform/json readers, which throw DecodeError, or nlohmann throws), is
// reported once to the stream's Malformed sink and skipped; the stream goes on.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/json/Json.h"
#include "platform/posix/FileDescriptor.h"

namespace events {

inline constexpr std::uint32_t messageCanSystemSleep = 0xE0000270;
inline constexpr std::uint32_t messageSystemWillSleep = 0xE0000280;
inline constexpr std::uint32_t messageSystemHasPoweredOn = 0xE0000300;
inline constexpr std::uint32_t messageSystemWillPowerOn = 0xE0000320;
inline constexpr std::size_t maxLineBytes = 65536;

// "$SIMMAC_ROOT/var/run/simmac/events.sock" (root as SystemPaths uses it).
std::filesystem::path eventsSocketPath();

// The message's "event"; throws DecodeError when it has none or it is not a text.
std::string eventName(const Json& message);

class EventStream {
public:
    using Handler = std::function<void(const Json& message)>;
    // Told, in one text, what was wrong with a message that was skipped and
    // how it began.
    using Malformed = std::function<void(const std::string& description)>;

    // A connection to the machine's events socket; none when no machine answers.
    static std::optional<EventStream> connect(const std::filesystem::path& socket = eventsSocketPath(),
                                              Malformed malformed = {});

    // A closed stream. Moves, never copies.
    EventStream() = default;

    // The socket to watch for input; -1 once closed.
    int fd() const { return fd_.get(); }
    bool isOpen() const { return static_cast<bool>(fd_); }

    // Connects and starts watching topics. The state the machine sends first
    // goes to handler. None when no machine answers or it does not confirm in time.
    static std::optional<EventStream> watch(const std::vector<std::string>& topics, const Handler& handler,
                                            Malformed malformed = {});
    // One query on a connection of its own: the answer, an event named answerEvent;
    // none when no machine answers in time.
    static std::optional<Json> query(const std::string& what, const std::string& answerEvent);

    // Sends one message; false (and closed) when the machine went away.
    bool send(const Json& message);
    // Reads whatever has arrived without blocking and hands each complete
    // message to handler, in order; malformed ones go to the Malformed sink
    // instead. False (and closed) when the machine closed the stream or broke
    // the line limit.
    bool readAvailable(const Handler& handler);
    // Waits up to timeout for messages, handing each to handler, until one
    // satisfies done; false when it did not come (time out or closed).
    bool waitFor(const Handler& handler, const std::function<bool(const Json&)>& done,
                 std::chrono::milliseconds timeout);

private:
    EventStream(posix::FileDescriptor fd, Malformed malformed) : fd_(std::move(fd)), malformed_(std::move(malformed)) {}
    void close();
    void skipped(std::string_view line, const std::string& why) const;

    posix::FileDescriptor fd_;
    Malformed malformed_;
    std::string buffer_;
};

// How long a client waits for the machine's answer before giving up.
inline constexpr std::chrono::milliseconds answerTimeout{5000};

}  // namespace events
