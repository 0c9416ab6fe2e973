#pragma once
// A blocking client end of a Unix-domain stream socket, for the stand-ins that
// talk to the simulated machine. Moves, never copies; closes on destruction.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>

namespace iokit {

class UnixSocket {
public:
    UnixSocket() = default;
    explicit UnixSocket(int fd) : fd_(fd) {}
    UnixSocket(UnixSocket&& other) noexcept : fd_(other.release()) {}
    UnixSocket& operator=(UnixSocket&& other) noexcept;
    UnixSocket(const UnixSocket&) = delete;
    UnixSocket& operator=(const UnixSocket&) = delete;
    ~UnixSocket();

    // Connects to the socket at path; none when nothing listens there (or the
    // path does not fit a socket address). Reads and writes give up after
    // timeout, so that a stuck machine cannot hang its caller for ever.
    static std::optional<UnixSocket> connect(const std::filesystem::path& path, std::chrono::milliseconds timeout);

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    int release();
    void close();

    // All of the bytes, or false (and the socket is closed) when the peer went away or timed out.
    bool sendAll(const void* data, std::size_t size);
    bool receiveAll(void* data, std::size_t size);

private:
    int fd_ = -1;
};

}  // namespace iokit
