#include "platform/xpc/Listener.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/xpc/ServiceSocket.h"

namespace xpc {

namespace {

// Removes a socket left by an earlier run; anything else at the path stays and fails the bind.
void removeStaleSocket(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) ::unlink(path.c_str());
}

}  // namespace

std::shared_ptr<Listener> Listener::create(const asio::any_io_executor& executor, std::filesystem::path socketPath) {
    return std::shared_ptr<Listener>(new Listener(executor, std::move(socketPath)));
}

Listener::Listener(const asio::any_io_executor& executor, std::filesystem::path socketPath)
    : executor_(executor), strand_(asio::make_strand(executor)), socketPath_(std::move(socketPath)), acceptor_(strand_) {
    prepareServiceFolder(socketPath_);
    removeStaleSocket(socketPath_);
    const asio::local::stream_protocol::endpoint endpoint(socketPath_.string());
    acceptor_.open(endpoint.protocol());
    acceptor_.bind(endpoint);
    // Anyone may connect; the peer check decides who is served.
    if (::chmod(socketPath_.c_str(), 0666) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot open up " + socketPath_.string());
    acceptor_.listen();
}

Listener::~Listener() {
    asio::error_code ignored;
    if (acceptor_.is_open()) {
        acceptor_.close(ignored);
        ::unlink(socketPath_.c_str());
    }
}

void Listener::setDelegate(Delegate delegate) {
    asio::dispatch(strand_, [self = shared_from_this(), delegate = std::move(delegate)]() mutable {
        self->delegate_ = std::move(delegate);
    });
}

void Listener::resume() {
    asio::dispatch(strand_, [self = shared_from_this()] {
        if (self->resumed_) return;
        self->resumed_ = true;
        self->accept();
    });
}

void Listener::cancel() {
    asio::dispatch(strand_, [self = shared_from_this()] {
        if (!self->acceptor_.is_open()) return;
        asio::error_code ignored;
        self->acceptor_.close(ignored);
        ::unlink(self->socketPath_.c_str());
    });
}

void Listener::accept() {
    std::weak_ptr<Listener> weak = shared_from_this();
    acceptor_.async_accept(asio::make_strand(executor_), [weak](const asio::error_code& error, Socket socket) {
        const auto self = weak.lock();
        if (!self || !self->acceptor_.is_open()) return;
        asio::dispatch(self->strand_, [self, error, socket = std::move(socket)]() mutable {
            if (!error) {
                // The kernel's credentials are those of the process that connected.
                const auto peer = peerCredentials(socket.native_handle());
                if (peer) {
                    const Strand strand(socket.get_executor());
                    auto connection = std::make_shared<ServerConnection>(std::move(socket), strand, *peer);
                    if (self->delegate_ && self->delegate_(connection))
                        connection->resume();
                    else
                        connection->invalidate();
                }
            }
            if (error != asio::error::operation_aborted) self->accept();
        });
    });
}

}  // namespace xpc
