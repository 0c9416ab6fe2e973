/*
 * Runs the server end of a Unix-domain stream socket and hands each accepted peer to a
 * ServerConnection. Construction prepares the folder, replaces a stale socket, binds, opens the
 * file mode to 0666 and listens. resume() starts a loop that waits for readiness, accepts a
 * close-on-exec socket, and passes it to take() on the listener's strand. take() applies the
 * per-user, other-users and refusal-hold limits, then offers the connection to the delegate. Kept
 * connections stay in live_ and are counted in perUser_ and others_ until their released_ callback
 * posts back. Setters, resume and cancel dispatch onto the strand, and the connections' callbacks
 * post back to it, so no lock guards the counters.
 */
#include "platform/xpc/Listener.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/xpc/CloseOnExec.h"
#include "platform/xpc/ServiceSocket.h"

namespace xpc {

namespace {

// Removes a socket left by an earlier run; anything else at the path stays and
// fails the bind. A socket that still answers belongs to a running listener,
// which keeps it.
void removeStaleSocket(const std::filesystem::path& path) {
    struct stat status {};
    // lstat is used rather than stat, so a symbolic link at the path is judged as itself and is
    // not followed.
    if (::lstat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) return;
    // The private io_context is never run; it only gives the socket an executor so that the
    // blocking connect below can be made.
    asio::io_context probe;
    asio::local::stream_protocol::socket socket(probe);
    openCloseOnExec(socket);
    asio::error_code error;
    // A successful connect means some process accepts on the path, so the constructor throws; any
    // failure to connect marks the socket as stale, and it is unlinked.
    socket.connect(asio::local::stream_protocol::endpoint(path.string()), error);
    if (!error)
        throw std::system_error(EADDRINUSE, std::generic_category(), "a listener already serves " + path.string());
    ::unlink(path.c_str());
}

// The identity of the file at the path, to remove only our own socket later.
std::pair<dev_t, ino_t> fileIdentity(const std::filesystem::path& path) {
    struct stat status {};
    // {0, 0} stands for "nothing there", so stop() unlinks only when the path still names the file
    // recorded after bind.
    if (::lstat(path.c_str(), &status) != 0) return {0, 0};
    return {status.st_dev, status.st_ino};
}

}  // namespace

std::shared_ptr<Listener> Listener::create(const asio::any_io_executor& executor, std::filesystem::path socketPath,
                                           Limits limits) {
    // The constructor is private, so std::make_shared cannot reach it. Every Listener therefore
    // lives in a shared_ptr, which shared_from_this in its methods requires.
    return std::shared_ptr<Listener>(new Listener(executor, std::move(socketPath), limits));
}

Listener::Listener(const asio::any_io_executor& executor, std::filesystem::path socketPath, Limits limits)
    : executor_(executor),
      strand_(asio::make_strand(executor)),
      socketPath_(std::move(socketPath)),
      limits_(limits),
      acceptor_(strand_),
      retry_(strand_) {
    prepareServiceFolder(socketPath_);
    removeStaleSocket(socketPath_);
    const asio::local::stream_protocol::endpoint endpoint(socketPath_.string());
    openCloseOnExec(acceptor_);
    // Non-blocking, so the accept in accept() returns would_block instead of stalling the strand
    // when the readiness was already used up.
    acceptor_.non_blocking(true);
    acceptor_.bind(endpoint);
    // Anyone may connect; the peer check decides who is served.
    if (::chmod(socketPath_.c_str(), 0666) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot open up " + socketPath_.string());
    // Taken after bind and chmod, so it names the socket file this listener created.
    socketIdentity_ = fileIdentity(socketPath_);
    // Peers can connect only from here on, after the mode was opened.
    acceptor_.listen();
}

Listener::~Listener() { stop(); }

void Listener::stop() {
    // A closed acceptor means stop() already ran, so cancel() followed by the destructor unlinks
    // at most once.
    if (!acceptor_.is_open()) return;
    asio::error_code ignored;
    acceptor_.close(ignored);
    // The cancel stops a pending 100 ms retry from calling accept() again.
    retry_.cancel();
    // A newer listener may have taken the path over; its socket stays.
    if (fileIdentity(socketPath_) == socketIdentity_) ::unlink(socketPath_.c_str());
}

void Listener::setDelegate(Delegate delegate) {
    // dispatch runs the assignment at once when already on the strand, otherwise it queues it;
    // self keeps the listener alive until then.
    asio::dispatch(strand_, [self = shared_from_this(), delegate = std::move(delegate)]() mutable {
        self->delegate_ = std::move(delegate);
    });
}

void Listener::setPeerCheck(PeerCheck where) {
    asio::dispatch(strand_, [self = shared_from_this(), where] { self->peerCheck_ = where; });
}

void Listener::setVerifiedHashes(std::shared_ptr<security::VerifiedHashes> hashes) {
    asio::dispatch(strand_, [self = shared_from_this(), hashes = std::move(hashes)]() mutable {
        self->hashes_ = std::move(hashes);
    });
}

void Listener::setRefusalHandler(RefusalHandler handler) {
    asio::dispatch(strand_, [self = shared_from_this(), handler = std::move(handler)]() mutable {
        self->refusalHandler_ = std::move(handler);
    });
}

// It is reached only from take() and from handlers posted to strand_, so the handler runs on the
// listener's strand.
void Listener::refused(uid_t user, pid_t process, const std::string& reason) {
    if (refusalHandler_) refusalHandler_(user, process, reason);
}

void Listener::countRefusal(uid_t user) {
    const auto now = std::chrono::steady_clock::now();
    auto& refusals = refusals_[user];
    // A new window starts when there is none or the old one is refusalHold old. With a 1 s hold,
    // refusals at 0, 0.4 and 0.8 s reach count 3, and one at 1.2 s restarts at count 1.
    if (refusals.count == 0 || now - refusals.since >= limits_.refusalHold) refusals = {now, 0};
    ++refusals.count;
}

void Listener::take(Socket socket) {
    // The kernel's credentials are those of the process that connected.
    auto peer = peerCredentials(socket.native_handle());
    asio::error_code ignored;
    if (!peer) {
        socket.close(ignored);
        return;
    }
    const uid_t user = peer->uid;
    const bool root = user == 0;
    const auto now = std::chrono::steady_clock::now();
    std::string full;
    // operator[] inserts a zero entry for a new user; it is erased again below unless the
    // connection is kept. Root is limited here too, but not by others_ or the hold.
    if (perUser_[user] >= limits_.connections)
        full = "too many connections of its user";
    else if (!root && others_ >= limits_.otherUsers)
        full = "too many connections";
    else if (const auto last = refusals_.find(user); !root && last != refusals_.end()) {
        // An expired window is dropped here. With the defaults, after 3 refusals within 1 s the
        // user's next connections in that second are closed without a check.
        if (now - last->second.since >= limits_.refusalHold)
            refusals_.erase(last);
        else if (last->second.count >= limits_.refusalsBeforeHold)
            full = "its user was refused just before";
    }
    if (perUser_[user] == 0) perUser_.erase(user);
    if (!full.empty()) {
        socket.close(ignored);  // refused before anything is read or checked
        refused(user, peer->pid, full);
        return;
    }
    // Each message then comes with its sender's credentials (ServerConnection.h).
    const int on = 1;
    if (::setsockopt(socket.native_handle(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
        socket.close(ignored);
        refused(user, peer->pid, "cannot see who sends");
        return;
    }
    const pid_t process = peer->pid;
    // The socket was given its own strand in accept(), so the connection runs on it and not on the
    // listener's strand.
    const Strand strand(socket.get_executor());
    auto connection = std::make_shared<ServerConnection>(std::move(socket), strand, std::move(*peer));
    connection->stream_->setIncompleteFrameTimeout(limits_.incompleteFrame);
    // These are set before the delegate runs, so the settings in force at accept time apply to the
    // connection.
    connection->peerCheck_ = peerCheck_;
    connection->hashes_ = hashes_;
    connection->checkLimits_ = limits_.check;
    connection->firstCall_ = limits_.firstCall;
    // Weak, so that connections do not keep a cancelled listener alive; once the listener is gone,
    // their refusals and releases are dropped.
    std::weak_ptr<Listener> owner = shared_from_this();
    // It runs on the connection's strand and posts to the listener's strand. Only non-root
    // refusals by the check count toward the hold.
    connection->refused_ = [owner, user, process](const std::string& reason) {
        if (const auto listener = owner.lock())
            asio::post(listener->strand_, [listener, user, process, reason] {
                if (user != 0) listener->countRefusal(user);
                listener->refused(user, process, reason);
            });
    };
    if (!delegate_ || !delegate_(connection)) {
        // Cleared first, so that "not accepted" is the only refusal reported for this connection
        // and none is counted.
        connection->refused_ = nullptr;
        connection->invalidate();
        refused(user, process, "not accepted");
        return;
    }
    // live_ holds the only strong reference that the listener keeps; destroying the listener drops
    // it, and the ServerConnection destructor then closes the stream.
    live_.insert(connection);
    // Only connections that the delegate kept are counted; refused ones never were.
    ++perUser_[user];
    if (!root) ++others_;
    std::weak_ptr<ServerConnection> ended = connection;
    // ended is weak so the connection's own callback does not keep it alive. The guard on others_
    // keeps the count from wrapping below zero.
    connection->released_ = [owner, ended, user, root] {
        if (const auto listener = owner.lock())
            asio::post(listener->strand_, [listener, ended, user, root] {
                if (const auto live = ended.lock()) listener->live_.erase(live);
                if (const auto count = listener->perUser_.find(user); count != listener->perUser_.end()) {
                    if (--count->second == 0) listener->perUser_.erase(count);
                }
                if (!root && listener->others_ > 0) --listener->others_;
            });
    };
    // ServerConnection::resume returns early when already resumed, so a delegate that resumed the
    // connection itself does no harm.
    connection->resume();
}

void Listener::resume() {
    asio::dispatch(strand_, [self = shared_from_this()] {
        // The flag keeps a second resume from starting a second wait on the acceptor.
        if (self->resumed_) return;
        self->resumed_ = true;
        self->accept();
    });
}

void Listener::cancel() {
    asio::dispatch(strand_, [self = shared_from_this()] { self->stop(); });
}

void Listener::accept() {
    std::weak_ptr<Listener> weak = shared_from_this();
    // Waits, then accepts itself: asio's own accept would give a descriptor
    // that a started program inherits.
    acceptor_.async_wait(asio::local::stream_protocol::acceptor::wait_read, [weak](const asio::error_code& ready) {
        const auto self = weak.lock();
        if (!self || !self->acceptor_.is_open()) return;
        asio::error_code error = ready;
        // Each accepted socket gets a fresh strand on executor_, so connections do not share the
        // listener's strand.
        Socket socket(asio::make_strand(self->executor_));
        if (!error) acceptCloseOnExec(self->acceptor_, socket, error);
        // Taken by another wake-up of the same readiness: wait again.
        if (error == asio::error::would_block) error.clear();
        asio::dispatch(self->strand_, [self, error, socket = std::move(socket)]() mutable {
            if (!error && socket.is_open()) self->take(std::move(socket));
            // operation_aborted comes from stop() closing the acceptor; the loop ends without
            // rearming.
            if (error == asio::error::operation_aborted) return;
            if (!error) {
                self->accept();
                return;
            }
            // Out of descriptors or similar: try again a little later instead of spinning.
            self->retry_.expires_after(std::chrono::milliseconds(100));
            self->retry_.async_wait([weak = std::weak_ptr<Listener>(self)](const asio::error_code& waited) {
                if (const auto listener = weak.lock(); listener && !waited) listener->accept();
            });
        });
    });
}

}  // namespace xpc
