/*
 * Drives one client connection through idle, connecting, greeting, ready and finished, with every
 * state change made on strand_. resume() opens connecting_ close-on-exec and connects; connected()
 * checks the peer's user against options_.serverUser and moves the socket into a FrameStream;
 * received() waits for the ready frame before flushing queued_, then hands replies to pending_.
 * send() holds frames in queued_ until the ready state, and end() runs once to close the stream,
 * fail pending_ and call the invalidation handler.
 */
#include "platform/xpc/Connection.h"

#include "platform/xpc/CloseOnExec.h"
#include "platform/xpc/PeerCredentials.h"

namespace xpc {

std::shared_ptr<Connection> Connection::create(const asio::any_io_executor& executor, std::filesystem::path socketPath,
                                               Options options) {
    return std::shared_ptr<Connection>(new Connection(executor, std::move(socketPath), options));
}

Connection::Connection(const asio::any_io_executor& executor, std::filesystem::path socketPath, Options options)
    : strand_(asio::make_strand(executor)),
      socketPath_(std::move(socketPath)),
      options_(options),
      connecting_(strand_) {}

// The destructor cannot use shared_from_this, so the lambda takes its own reference to the stream
// and the pending calls and finishes them on the strand.
Connection::~Connection() {
    // Released by its owner: the calls still waiting fail, the socket closes.
    asio::post(strand_, [stream = stream_, pending = std::move(pending_)]() mutable {
        if (stream) stream->close("connection released");
        pending.failAll({Error::Code::invalidated, "the connection was released"});
    });
}

void Connection::setInvalidationHandler(ErrorHandler handler) {
    asio::dispatch(strand_, [self = shared_from_this(), handler = std::move(handler)]() mutable {
        self->invalidation_ = std::move(handler);
    });
}

void Connection::resume() {
    asio::dispatch(strand_, [self = shared_from_this()] {
        // Only the first resume() starts connecting; later calls do nothing.
        if (self->state_ != State::idle) return;
        self->state_ = State::connecting;
        try {
            openCloseOnExec(self->connecting_);
        } catch (const std::system_error& error) {
            self->end(
                {Error::Code::invalidated, "cannot connect to " + self->socketPath_.string() + ": " + error.what()});
            return;
        }
        self->connecting_.async_connect(
            asio::local::stream_protocol::endpoint(self->socketPath_.string()),
            asio::bind_executor(self->strand_, [self](const asio::error_code& error) { self->connected(error); }));
    });
}

void Connection::connected(const asio::error_code& error) {
    // A connect that completes after end() has moved the state on is ignored.
    if (state_ != State::connecting) return;
    if (error) {
        end({Error::Code::invalidated, "cannot connect to " + socketPath_.string() + ": " + error.message()});
        return;
    }
    const auto peer = peerCredentials(connecting_.native_handle());
    // Missing credentials count as untrusted, the same as a wrong user.
    if (!peer || peer->uid != options_.serverUser) {
        end({Error::Code::serverNotTrusted, "the service at " + socketPath_.string() + " does not run as user " +
                                                std::to_string(options_.serverUser)});
        return;
    }
    // Nothing goes out before the server's ready frame: the server counts only
    // what the checked process wrote after its check.
    state_ = State::greeting;
    stream_ = std::make_shared<FrameStream>(std::move(connecting_), strand_);
    // The stream's handlers hold only a weak reference: stream_ is owned by this connection, so a
    // strong one would keep both alive.
    std::weak_ptr<Connection> weak = shared_from_this();
    stream_->start({[weak](Frame frame) {
                        if (auto self = weak.lock()) self->received(frame);
                    },
                    [weak](const std::string& reason) {
                        if (auto self = weak.lock())
                            self->end({Error::Code::invalidated, "connection closed: " + reason});
                    }});
}

void Connection::received(const Frame& frame) {
    if (state_ == State::greeting) {
        if (frame.kind != Frame::Kind::ready) {
            end({Error::Code::protocol, "the service did not begin with its ready frame"});
            return;
        }
        state_ = State::ready;
        // Calls sent while connecting or greeting go out now, in the order they were sent.
        for (auto& queued : queued_) stream_->write(std::move(queued));
        queued_.clear();
        return;
    }
    if (frame.kind == Frame::Kind::ready) {
        end({Error::Code::protocol, "the service sent a second ready frame"});
        return;
    }
    if (!pending_.complete(frame)) end({Error::Code::protocol, "the service answered a call that was not made"});
}

void Connection::send(std::string operation, Bytes payload, ReplyHandler reply, ErrorHandler failed) {
    asio::dispatch(strand_, [self = shared_from_this(), operation = std::move(operation), payload = std::move(payload),
                             reply = std::move(reply), failed = std::move(failed)]() mutable {
        if (self->state_ == State::finished) {
            if (failed) failed({Error::Code::invalidated, "the connection is invalid"});
            return;
        }
        // Encoding comes first, so a call that does not fit fails at once and is never added to
        // pending_.
        auto frame = encode(Frame::call(self->pending_.nextId(), std::move(operation), std::move(payload)));
        if (!frame) {
            if (failed) failed({Error::Code::tooLarge, "the call does not fit in one frame"});
            return;
        }
        self->pending_.add(std::move(reply), std::move(failed));
        if (self->state_ == State::ready)
            self->stream_->write(std::move(*frame));
        else
            self->queued_.push_back(std::move(*frame));
    });
}

void Connection::invalidate() {
    asio::dispatch(strand_, [self = shared_from_this()] {
        self->end({Error::Code::invalidated, "the connection was invalidated"});
    });
}

void Connection::end(Error error) {
    // end() runs once; later causes, such as the stream's closed event that stream_->close below
    // triggers, return here.
    if (state_ == State::finished) return;
    state_ = State::finished;
    asio::error_code ignored;
    connecting_.close(ignored);
    if (stream_) stream_->close(error.description);
    queued_.clear();
    pending_.failAll(error);
    // Moved into a local before it runs, so it runs at most once even if it re-enters this
    // connection.
    if (auto handler = std::move(invalidation_)) handler(error);
    invalidation_ = nullptr;
}

}  // namespace xpc
