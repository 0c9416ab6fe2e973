#pragma once
// A blocking client end of a Unix-domain stream socket, for the stand-ins that
// talk to the simulated machine. Moves, never copies; closes on destruction.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <utility>

#include "platform/posix/FileDescriptor.h"

namespace iokit {

class UnixSocket {
public:
    UnixSocket() = default;
    // A socket made from a descriptor waits for its peer without a limit.
    explicit UnixSocket(posix::FileDescriptor fd) : fd_(std::move(fd)) {}

    // Connects to the socket at path; none when nothing listens there (or the
    // path does not fit a socket address). Reads and writes give up after
    // timeout, so that a stuck machine cannot hang its caller for ever.
    static std::optional<UnixSocket> connect(const std::filesystem::path& path, std::chrono::milliseconds timeout);

    bool isOpen() const { return static_cast<bool>(fd_); }
    int fd() const { return fd_.get(); }
    // Hands the descriptor over; the socket is closed afterwards.
    posix::FileDescriptor release() { return std::move(fd_); }
    void close() { fd_.reset(); }

    // All of the bytes, or false (and the socket is closed) when the peer went away or timed out.
    bool sendAll(const void* data, std::size_t size);
    bool receiveAll(void* data, std::size_t size) { return receive(data, size) == size; }
    // As receiveAll, telling how many bytes came before the peer went away or timed out.
    std::size_t receive(void* data, std::size_t size);

private:
    // Waits until a byte can be read, at most timeout_; false on time out or error.
    bool waitReadable() const;

    posix::FileDescriptor fd_;
    std::chrono::milliseconds timeout_{-1};
};

}  // namespace iokit
