/*
 * Serves line-delimited JSON clients of the machine's event socket. Each accepted connection
 * becomes a Session that reads one JSON object per line and hands it to received(), which
 * subscribes the session to topics, records sleep answers, answers queries or runs control
 * commands. Outgoing lines queue per session and are written one at a time. Changes the Controller
 * reports through the ControlSink interface are broadcast to sessions watching the matching topic.
 * A sleep runs as two askAll() rounds, each ending when every asked system watcher has allowed its
 * id or gone, or at the timeout; roundGeneration_ turns stale timers and posted finishes into
 * no-ops.
 */
#include "simmac/EventHub.h"

#include <deque>
#include <istream>

#include "platform/events/EventStream.h"

namespace simmac {

namespace {

// A client that reads nothing may keep at most this much waiting for it.
constexpr std::size_t maxQueuedBytes = 1 << 20;
// Limits on a "ctl" message's "args" list, checked in control() before any text is copied.
constexpr std::size_t maxControlArguments = 16;
constexpr std::size_t maxArgumentBytes = 1024;

Json application(const RunningApplication& app) {
    return {{"bundleId", app.bundleId}, {"name", app.name}, {"pid", app.pid}};
}

Json failure(const std::string& text) { return {{"ok", false}, {"error", text}}; }

}  // namespace

class EventHub::Session : public std::enable_shared_from_this<Session> {
public:
    Session(EventHub& hub, Socket socket, uid_t uid) : hub_(hub), socket_(std::move(socket)), uid_(uid) {}

    uid_t uid() const { return uid_; }
    // Bitmask of Topic values set by "watch"; zero until then, so a new session gets no
    // broadcasts.
    std::uint8_t topics = 0;

    void start() { readNext(); }

    void send(const Json& message) { sendLine(message.dump(-1, ' ', false, Json::error_handler_t::replace)); }

    // One line as it is, whatever it holds; the line feed is added.
    void sendLine(std::string line) {
        // After close() further lines are dropped without notice.
        if (closing_) return;
        line += "\n";
        // queuedBytes_ counts every unwritten line, including the one being written; passing 1 MiB
        // closes the session, so a client that never reads is cut off.
        queuedBytes_ += line.size();
        if (queuedBytes_ > maxQueuedBytes) {
            close();
            return;
        }
        outbox_.push_back(std::move(line));
        // Only the push that makes the outbox non-empty starts a write, and writeNext's completion
        // chains the rest, so one async_write is in flight at a time and lines go out in order.
        if (outbox_.size() == 1) writeNext();
    }

    // Sends a last message, then closes once it is written.
    void sendAndClose(const Json& message) {
        send(message);
        closeAfterWrite_ = true;
        // When send() queued nothing (the session was closing or over its limit), no write
        // completion will close it, so close now; close() does nothing a second time.
        if (outbox_.empty()) close();
    }

    void close() {
        if (closing_) return;
        // Set before the socket closes, so the pending read and write handlers return at once when
        // they run.
        closing_ = true;
        asio::error_code ignored;
        socket_.close(ignored);
        // closed() erases the session from sessions_; the pending handlers hold shared_ptrs, so
        // the object lives until they have run.
        hub_.closed(this);
    }

private:
    void readNext() {
        // The read fails once the buffer reaches events::maxLineBytes without a line feed, which
        // closes the session.
        asio::async_read_until(
            socket_, buffer_, '\n', [self = shared_from_this()](asio::error_code error, std::size_t size) {
                if (self->closing_) return;
                if (error) {
                    // Closed by the client, or a line past the limit.
                    self->close();
                    return;
                }
                // size includes the line feed, hence minus one; consume() drops just this line and
                // keeps bytes already read past it.
                std::string line(asio::buffers_begin(self->buffer_.data()),
                                 asio::buffers_begin(self->buffer_.data()) + static_cast<std::ptrdiff_t>(size) - 1);
                self->buffer_.consume(size);
                // With exceptions off, bad JSON yields a discarded value, which is not an object
                // either and so gets the error reply.
                const Json message = Json::parse(line, nullptr, false);
                if (!message.is_object()) {
                    self->sendAndClose({{"event", "error"}, {"error", "not a JSON object"}});
                    return;
                }
                self->hub_.received(self, message);
                // The next read starts only after the hub has handled this line, so one client's
                // messages are handled in order; none starts once a closing reply has been queued.
                if (!self->closing_ && !self->closeAfterWrite_) self->readNext();
            });
    }

    void writeNext() {
        asio::async_write(socket_, asio::buffer(outbox_.front()),
                          [self = shared_from_this()](asio::error_code error, std::size_t) {
                              if (self->closing_) return;
                              if (error) {
                                  self->close();
                                  return;
                              }
                              // The line is subtracted only when written, so the limit in sendLine
                              // also covers the line in flight.
                              self->queuedBytes_ -= self->outbox_.front().size();
                              self->outbox_.pop_front();
                              if (!self->outbox_.empty())
                                  self->writeNext();
                              else if (self->closeAfterWrite_)
                                  self->close();
                          });
    }

    EventHub& hub_;
    Socket socket_;
    uid_t uid_;
    asio::streambuf buffer_{events::maxLineBytes};
    std::deque<std::string> outbox_;
    std::size_t queuedBytes_ = 0;
    bool closing_ = false;
    bool closeAfterWrite_ = false;
};

// controller_ gets *this as its sink, so launches, quits and power changes it runs come back
// through launched(), terminated() and powerChanged().
EventHub::EventHub(asio::io_context& io, Machine& machine, const ClientCalls& calls, Options options, uid_t owner)
    : io_(io),
      machine_(machine),
      options_(options),
      owner_(owner),
      controller_(machine, *this, calls),
      roundTimer_(io) {}

EventHub::~EventHub() { closeAll(); }

void EventHub::accept(Socket socket) {
    // When full, the socket is not kept; destroying it on return closes the connection.
    if (sessions_.size() >= options_.maxClients) return;  // the socket closes as it goes
    ucred peer{};
    socklen_t length = sizeof peer;
    // The peer's uid, from the kernel, decides in control() who may change the machine; a
    // connection whose credentials cannot be read is dropped.
    if (::getsockopt(socket.native_handle(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return;
    auto session = std::make_shared<Session>(*this, std::move(socket), peer.uid);
    sessions_.insert(session);
    session->start();
}

void EventHub::closeAll() {
    // Iterates over a copy because each close() calls closed(), which erases from sessions_.
    const auto sessions = sessions_;
    for (const auto& session : sessions) session->close();
    sessions_.clear();
}

void EventHub::closed(Session* session) {
    for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
        if (it->get() == session) {
            sessions_.erase(it);
            break;
        }
    }
    if (!round_) return;
    // Drops the closed session's pending sleep ids, and any whose session has already gone.
    std::erase_if(round_->pending, [&](const auto& entry) {
        const auto waiting = entry.second.lock();
        return !waiting || waiting.get() == session;
    });
    // A client that goes away no longer holds the sleep up.
    if (round_->pending.empty())
        asio::post(io_, [this, generation = roundGeneration_] {
            // Runs later on io_; a round finished or restarted in the meantime has another
            // generation, so this does nothing.
            if (generation == roundGeneration_) finishRound();
        });
}

void EventHub::received(const std::shared_ptr<Session>& session, const Json& message) {
    const auto op = message.find("op");
    // A missing or non-string "op" becomes "", which ends in "unknown op".
    const std::string name = op != message.end() && op->is_string() ? op->get<std::string>() : "";
    if (name == "watch") {
        const auto topics = message.find("topics");
        if (topics == message.end() || !topics->is_array()) {
            session->sendAndClose({{"event", "error"}, {"error", "\"topics\" must be a list"}});
            return;
        }
        Json watching = Json::array();
        // Topics apply one by one: power and workspace queue their current state at once. An
        // unknown topic closes the session after earlier ones were added, so ["power","x"] sends a
        // power event, then the error.
        for (const auto& topic : *topics) {
            if (topic == "power") {
                session->topics |= power;
                session->send(powerEvent());
            } else if (topic == "system") {
                session->topics |= system;
            } else if (topic == "workspace") {
                session->topics |= workspace;
                session->send(applicationsEvent());
            } else {
                session->sendAndClose({{"event", "error"}, {"error", "unknown topic " + topic.dump()}});
                return;
            }
            watching.push_back(topic);
        }
        // Echoes the topics in the order given, duplicates included.
        session->send({{"event", "watching"}, {"topics", watching}});
    } else if (name == "allow") {
        const auto id = message.find("id");
        if (id == message.end() || !id->is_number_integer()) {
            session->sendAndClose({{"event", "error"}, {"error", "\"id\" must be an integer"}});
            return;
        }
        // allow() ignores an id that is not pending for this session.
        allow(session.get(), id->get<std::int64_t>());
    } else if (name == "query") {
        const auto what = message.find("what");
        if (what != message.end() && *what == "power")
            session->send(powerEvent());
        else if (what != message.end() && *what == "applications")
            session->send(applicationsEvent());
        else
            session->sendAndClose({{"event", "error"}, {"error", "\"what\" is \"power\" or \"applications\""}});
    } else if (name == "ctl") {
        control(session, message);
    } else {
        session->sendAndClose({{"event", "error"}, {"error", "unknown op"}});
    }
}

void EventHub::control(const std::shared_ptr<Session>& session, const Json& message) {
    const auto list = message.find("args");
    std::vector<std::string> args;
    if (list == message.end() || !list->is_array() || list->size() > maxControlArguments) {
        session->sendAndClose(failure("\"args\" must be a list of at most 16 texts"));
        return;
    }
    for (const auto& arg : *list) {
        if (!arg.is_string() || arg.get_ref<const std::string&>().size() > maxArgumentBytes) {
            session->sendAndClose(failure("\"args\" must be a list of texts of at most 1024 bytes"));
            return;
        }
        args.push_back(arg.get<std::string>());
    }
    // Only state, read and calls are open to all; event, sleep, wake and every other command need
    // root or the owner's uid. This refusal keeps the session open, unlike a malformed message.
    if (!Controller::isReadOnly(args) && session->uid() != 0 && session->uid() != owner_) {
        session->send(failure("only root or the machine's owner may change the machine"));
        return;
    }
    // event, sleep and wake are handled here because Controller::run() gives no reply for them.
    if (!args.empty() && args[0] == "event") {
        sendRawEvent(session, args);
        return;
    }
    if (!args.empty() && (args[0] == "sleep" || args[0] == "wake")) {
        if (args.size() != 1)
            session->send(failure("usage: simmac ctl " + args[0]));
        else if (args[0] == "sleep")
            startSleep(session);
        else if (!machine_.sleeping())
            session->send(failure("not asleep"));
        else if (sleepUnderWay_)
            session->send(failure("a sleep is under way"));
        else {
            wake();
            session->send({{"ok", true}, {"text", "awake"}});
        }
        return;
    }
    const auto reply = controller_.run(args);
    // args is not empty here: run() answers an empty list with its own failure.
    if (!reply) {
        session->send(failure("unknown command \"" + args[0] + "\"\n" + controlUsage()));
        return;
    }
    if (reply->ok)
        session->send({{"ok", true}, {"text", reply->text}});
    else
        session->send(failure(reply->text));
}

void EventHub::sendRawEvent(const std::shared_ptr<Session>& session, const std::vector<std::string>& args) {
    const std::map<std::string, Topic> topics{{"power", power}, {"system", system}, {"workspace", workspace}};
    const auto topic = args.size() == 3 ? topics.find(args[1]) : topics.end();
    // With a wrong argument count topic is end(), so args[2] is read only when it exists; a line
    // feed would turn it into two lines.
    if (topic == topics.end() || args[2].find('\n') != std::string::npos) {
        session->send(failure("usage: simmac ctl event power|system|workspace LINE (one line, sent as it is)"));
        return;
    }
    std::size_t reached = 0;
    const auto sessions = sessions_;
    for (const auto& watcher : sessions) {
        if (!(watcher->topics & topic->second)) continue;
        // Sent unparsed; reached counts every watcher the line was handed to, even one that
        // sendLine then closes over its limit.
        watcher->sendLine(args[2]);
        ++reached;
    }
    session->send({{"ok", true}, {"text", "sent to " + std::to_string(reached) + " watching clients"}});
}

void EventHub::broadcast(Topic topic, const Json& message) {
    // Iterates over a copy because send() can close a session, which erases it from sessions_.
    const auto sessions = sessions_;
    for (const auto& session : sessions) {
        if (session->topics & topic) session->send(message);
    }
}

Json EventHub::powerEvent() const {
    return {
        {"event", "power"}, {"source", machine_.onBattery() ? "battery" : "mains"}, {"battery", machine_.hasBattery()}};
}

Json EventHub::applicationsEvent() const {
    Json apps = Json::array();
    for (const auto& app : machine_.running()) apps.push_back(application(app));
    return {{"event", "applications"}, {"applications", apps}};
}

void EventHub::powerChanged() { broadcast(power, powerEvent()); }

void EventHub::launched(const RunningApplication& app) {
    broadcast(workspace, {{"event", "launched"}, {"application", application(app)}});
}

void EventHub::terminated(const RunningApplication& app) {
    broadcast(workspace, {{"event", "terminated"}, {"application", application(app)}});
}

void EventHub::startSleep(const std::shared_ptr<Session>& requester) {
    if (machine_.sleeping()) {
        requester->send(failure("already asleep"));
        return;
    }
    if (sleepUnderWay_) {
        requester->send(failure("a sleep is already under way"));
        return;
    }
    sleepUnderWay_ = true;
    const std::weak_ptr<Session> weakRequester = requester;
    // The can-sleep round's counts are ignored and the will-sleep round always follows, after a
    // willSleep broadcast to workspace watchers; the machine sleeps only when that second round
    // ends.
    askAll(events::messageCanSystemSleep, [this, weakRequester](std::size_t, std::size_t) {
        broadcast(workspace, {{"event", "willSleep"}});
        askAll(events::messageSystemWillSleep, [this, weakRequester](std::size_t unanswered, std::size_t asked) {
            machine_.setSleeping(true);
            sleepUnderWay_ = false;
            // Counts come from the second round only: 3 asked with 1 unanswered gives "asleep: 2
            // of 3 system-power clients allowed, 1 did not answer within" the timeout in ms.
            std::string text = "asleep: " + std::to_string(asked - unanswered) + " of " + std::to_string(asked) +
                               " system-power clients allowed";
            if (unanswered > 0) {
                text += ", " + std::to_string(unanswered) + " did not answer within " +
                        std::to_string(options_.sleepTimeout.count()) + " ms";
            }
            // The requester is held weakly; if it has gone, the machine still sleeps and no one
            // gets the text.
            if (const auto session = weakRequester.lock()) session->send({{"ok", true}, {"text", text}});
        });
    });
}

void EventHub::askAll(std::uint32_t message, std::function<void(std::size_t, std::size_t)> done) {
    // Replaces any earlier round; the new generation makes its timer and posted finishes stale.
    round_ = Round{message, {}, 0};
    roundDone_ = std::move(done);
    const std::uint64_t generation = ++roundGeneration_;
    const auto sessions = sessions_;
    for (const auto& session : sessions) {
        if (!(session->topics & system)) continue;
        // Ids come from nextId_ and are not reused, so a late allow for an earlier round's id
        // finds nothing.
        const std::int64_t id = nextId_++;
        round_->pending.emplace(id, session);
        ++round_->asked;
        session->send({{"event", "system"}, {"message", message}, {"id", id}});
    }
    if (round_->pending.empty()) {
        // With no system watchers the round ends with 0 asked on a later turn of io_, so done runs
        // after askAll() has returned.
        asio::post(io_, [this, generation] {
            if (generation == roundGeneration_) finishRound();
        });
        return;
    }
    roundTimer_.expires_after(options_.sleepTimeout);
    roundTimer_.async_wait([this, generation](asio::error_code error) {
        // Cancellation gives an error, and a newer round changes the generation; either way this
        // wait does nothing.
        if (!error && generation == roundGeneration_) finishRound();
    });
}

void EventHub::allow(Session* session, std::int64_t id) {
    if (!round_) return;
    const auto found = round_->pending.find(id);
    // Only the client that was asked may answer for it.
    if (found == round_->pending.end() || found->second.lock().get() != session) return;
    round_->pending.erase(found);
    if (round_->pending.empty()) finishRound();
}

void EventHub::finishRound() {
    if (!round_) return;
    roundTimer_.cancel();
    // Makes this round's posted finishes and timer stale.
    ++roundGeneration_;
    // Ids left pending belong to clients that neither allowed nor went away, because closed()
    // removes those that went.
    const std::size_t unanswered = round_->pending.size();
    const std::size_t asked = round_->asked;
    round_.reset();
    // done is moved out first because it may call askAll(), which reassigns roundDone_ and would
    // destroy the function while it runs.
    auto done = std::move(roundDone_);
    roundDone_ = nullptr;
    if (done) done(unanswered, asked);
}

void EventHub::wake() {
    // The two power-on messages go to system watchers without ids, so no answers are awaited.
    if (!machine_.sleeping() || sleepUnderWay_) return;
    machine_.setSleeping(false);
    broadcast(system, {{"event", "system"}, {"message", events::messageSystemWillPowerOn}});
    broadcast(system, {{"event", "system"}, {"message", events::messageSystemHasPoweredOn}});
    broadcast(workspace, {{"event", "didWake"}});
}

}  // namespace simmac
