/*
 * Creates and accepts Unix stream sockets with SOCK_CLOEXEC set by the system call itself, then
 * hands each descriptor to an asio object; when the hand-over fails the descriptor is closed here,
 * so none is left open.
 */
#include "platform/xpc/CloseOnExec.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace xpc {

namespace {

int newSocket() {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open a socket");
    return fd;
}

}  // namespace

void openCloseOnExec(asio::local::stream_protocol::socket& socket) {
    const int fd = newSocket();
    asio::error_code error;
    socket.assign(asio::local::stream_protocol(), fd, error);
    // assign failed, so the socket does not own fd and it must be closed here.
    if (error) {
        ::close(fd);
        throw std::system_error(error, "cannot take over a socket");
    }
}

void openCloseOnExec(asio::local::stream_protocol::acceptor& acceptor) {
    const int fd = newSocket();
    asio::error_code error;
    acceptor.assign(asio::local::stream_protocol(), fd, error);
    if (error) {
        ::close(fd);
        throw std::system_error(error, "cannot take over a socket");
    }
}

void acceptCloseOnExec(asio::local::stream_protocol::acceptor& acceptor, asio::local::stream_protocol::socket& peer,
                       asio::error_code& error) {
    error.clear();
    int fd = -1;
    do {
        // A signal interrupting the call retries it.
        fd = ::accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // EAGAIN maps to would_block so callers can tell an empty queue from a real failure.
        error = errno == EAGAIN ? asio::error::would_block : asio::error_code(errno, asio::system_category());
        return;
    }
    peer.assign(asio::local::stream_protocol(), fd, error);
    if (error) ::close(fd);
}

}  // namespace xpc
