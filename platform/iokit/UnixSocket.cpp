/*
 * A blocking Unix stream socket with a time limit on sends and receives. connect sets the kernel's
 * send and receive timeouts and also keeps the limit in timeout_, which receive uses to poll
 * before each read. A short send or receive closes the socket, so later calls on it fail at once
 * on the fd_ check.
 */
#include "platform/iokit/UnixSocket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

namespace iokit {

std::optional<UnixSocket> UnixSocket::connect(const std::filesystem::path& path, std::chrono::milliseconds timeout) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    // The path and its terminating NUL must fit in sun_path.
    if (text.empty() || text.size() >= sizeof(address.sun_path)) return std::nullopt;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);

    UnixSocket socket(posix::FileDescriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)));
    if (!socket.isOpen()) return std::nullopt;
    timeval limit{};
    // 2500 ms becomes 2 s and 500000 µs.
    limit.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    limit.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    ::setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(socket.fd(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    int result;
    // Retried only when a signal interrupted it; any other failure gives none.
    do {
        result = ::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    if (result != 0) return std::nullopt;
    // Set only on success; a socket built from a descriptor keeps -1, which waitReadable takes as
    // no limit.
    socket.timeout_ = timeout;
    return socket;
}

bool UnixSocket::sendAll(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0 && fd_) {
        const ssize_t sent = ::send(fd_.get(), bytes, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        // Zero bytes sent, or any error but EINTR, leaves bytes unsent and closes the socket
        // below.
        if (sent <= 0) break;
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    if (size == 0) return true;
    close();
    return false;
}

bool UnixSocket::waitReadable() const {
    // One deadline for this wait, so signals that interrupt poll shorten the wait rather than
    // restart it.
    const auto deadline = std::chrono::steady_clock::now() + timeout_;
    for (;;) {
        int wait = -1;
        if (timeout_.count() >= 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            wait = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
        }
        pollfd entry{fd_.get(), POLLIN, 0};
        const int ready = ::poll(&entry, 1, wait);
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

std::size_t UnixSocket::receive(void* data, std::size_t size) {
    auto* bytes = static_cast<std::uint8_t*>(data);
    const std::size_t wanted = size;
    while (size > 0 && fd_) {
        // A thread asleep in recv is also woken each time the peer drains what
        // was sent to it, only to find nothing and sleep again: a second
        // context switch on every request and answer. poll wakes for input alone.
        if (!waitReadable()) break;
        const ssize_t got = ::recv(fd_.get(), bytes, size, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    // Bytes still missing mean a timeout, an error or a closed peer: for 84 wanted and 30
    // received, the socket closes and 30 is returned.
    if (size != 0) close();
    return wanted - size;
}

}  // namespace iokit
