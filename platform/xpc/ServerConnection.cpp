/*
 * Serves one accepted connection. resume posts start() to the stream's strand, which checks the
 * peer against the requirement before reading anything. checkedPeer() then refuses a peer that
 * already wrote; otherwise it starts the frame stream with a per-message sender check, sends a
 * ready frame and arms a first-call timer. Each call goes to the handler with a Responder, whose
 * shared State answers once and fails the call if it is dropped unanswered. Refusal, invalidation
 * and stream closure all lead to ended(), which runs the invalidation and release callbacks at
 * most once.
 */
#include "platform/xpc/ServerConnection.h"

#include <sys/ioctl.h>

#include <atomic>

namespace xpc {

struct Responder::State {
    std::weak_ptr<ServerConnection> connection;
    std::uint64_t callId;
    std::atomic<bool> answered{false};

    void send(const Frame& frame) {
        // exchange makes the first send win; the destructor's failure after a reply is dropped.
        if (answered.exchange(true)) return;
        const auto owner = connection.lock();
        if (!owner) return;
        auto bytes = encode(frame);
        // A reply too large for a frame cannot reach the client: it fails instead.
        if (!bytes) bytes = encode(Frame::failure(callId));
        owner->answer(std::move(*bytes));
    }

    // When the last copy of a Responder goes without answering, the client gets a failure frame
    // for the call.
    ~State() { send(Frame::failure(callId)); }
};

Responder::Responder(std::weak_ptr<ServerConnection> connection, std::uint64_t callId)
    : state_(std::make_shared<State>()) {
    state_->connection = std::move(connection);
    state_->callId = callId;
}

void Responder::operator()(std::optional<Bytes> reply) const {
    state_->send(Frame::reply(state_->callId, std::move(reply)));
}

ServerConnection::ServerConnection(Socket socket, Strand strand, PeerCredentials peer)
    : stream_(std::make_shared<FrameStream>(std::move(socket), std::move(strand))), peer_(std::move(peer)) {}

ServerConnection::~ServerConnection() {
    // The lambda holds its own shared_ptr to the stream, so the stream outlives the connection
    // until the close runs.
    asio::post(stream_->strand(), [stream = stream_] { stream->close("connection released"); });
}

void ServerConnection::setCodeSigningRequirement(std::string requirement) { requirement_ = std::move(requirement); }
void ServerConnection::setHandler(Handler handler) { handler_ = std::move(handler); }
void ServerConnection::setInvalidationHandler(std::function<void()> handler) { invalidation_ = std::move(handler); }

void ServerConnection::resume() {
    if (resumed_) return;
    resumed_ = true;
    asio::post(stream_->strand(), [self = shared_from_this()] { self->start(); });
}

void ServerConnection::start() {
    if (ended_) return;
    // A connection with no requirement is refused, never served unchecked.
    if (!requirement_) {
        refuse("no requirement set");
        return;
    }
    std::weak_ptr<ServerConnection> weak = weak_from_this();
    // Until the verdict nothing is read: the socket keeps whatever the peer writes.
    checkPeer(stream_->strand(), peerCheck_, peer_, *requirement_, hashes_, checkLimits_,
              [weak](bool satisfied, std::string reason) {
                  if (auto self = weak.lock()) self->checkedPeer(satisfied, reason);
              });
}

void ServerConnection::checkedPeer(bool satisfied, const std::string& reason) {
    // A verdict that arrives after invalidation or closure is ignored.
    if (ended_ || stream_->closed()) return;
    if (!satisfied) {
        refuse("peer refused: " + reason);
        return;
    }
    int waiting = 0;
    // FIONREAD gives the bytes waiting unread. Any byte, or a failed ioctl, refuses the peer.
    if (::ioctl(stream_->socket().native_handle(), FIONREAD, &waiting) != 0 || waiting != 0) {
        refuse("peer refused: it wrote before it was checked");
        return;
    }
    checked_ = true;
    std::weak_ptr<ServerConnection> weak = weak_from_this();
    auto frame = [weak](Frame received) {
        if (auto self = weak.lock()) self->received(std::move(received));
    };
    auto closed = [weak](const std::string&) {
        if (auto self = weak.lock()) self->ended();
    };
    // Messages of the checked process only, and only while it is the one that connected.
    stream_->setSenderCheck([weak](pid_t pid, uid_t uid) {
        const auto self = weak.lock();
        // Each message passes only when its passed credentials match the connecting pid and uid
        // and that process is still running.
        return self && pid == self->peer_.pid && uid == self->peer_.uid && peerStillRunning(self->peer_);
    });
    stream_->start({frame, closed});
    stream_->write(*encode(Frame::ready()));
    firstCallTimer_ = std::make_unique<asio::steady_timer>(stream_->strand());
    firstCallTimer_->expires_after(firstCall_);
    firstCallTimer_->async_wait([weak](const asio::error_code& error) {
        const auto self = weak.lock();
        // called_ is set by the first call, so a later expiry does nothing.
        if (error || !self || self->called_) return;
        self->stream_->close("no call in time");
    });
}

void ServerConnection::refuse(const std::string& reason) {
    // Refused before reading anything: no call of this peer reaches the handler.
    std::weak_ptr<ServerConnection> weak = weak_from_this();
    // Moved out before the call, so the listener hears of this refusal once.
    if (auto tell = std::move(refused_)) tell(reason);
    refused_ = nullptr;
    // The stream is started without a frame handler, only so that its closing reaches ended().
    stream_->start({nullptr, [weak](const std::string&) {
                        if (auto self = weak.lock()) self->ended();
                    }});
    stream_->close(reason);
}

void ServerConnection::received(Frame frame) {
    // Clients may send only calls; a reply or failure frame from them closes the connection.
    if (frame.kind != Frame::Kind::call) {
        stream_->close("the client sent an answer");
        return;
    }
    called_ = true;
    Responder responder(weak_from_this(), frame.callId);
    // With no handler, the responder is destroyed unanswered and the client gets a failure frame.
    if (handler_) handler_(frame.operation, std::move(*frame.payload), std::move(responder));
}

void ServerConnection::answer(Bytes frame) {
    // Responders may answer from any thread; the write is moved onto the stream's strand.
    asio::dispatch(stream_->strand(),
                   [stream = stream_, frame = std::move(frame)]() mutable { stream->write(std::move(frame)); });
}

void ServerConnection::invalidate() {
    asio::dispatch(stream_->strand(), [self = shared_from_this()] {
        // Setting resumed_ makes a later resume() return early, so an invalidated connection is
        // never checked.
        self->resumed_ = true;
        self->stream_->close("invalidated");
        self->ended();
    });
}

void ServerConnection::ended() {
    if (ended_) return;
    ended_ = true;
    // Cleared before the callbacks run, so nothing reaches the handler after the end. Invalidation
    // runs before the release that lets the listener drop the connection.
    handler_ = nullptr;
    refused_ = nullptr;
    if (firstCallTimer_) firstCallTimer_->cancel();
    if (auto handler = std::move(invalidation_)) handler();
    invalidation_ = nullptr;
    if (auto release = std::move(released_)) release();
    released_ = nullptr;
}

}  // namespace xpc
