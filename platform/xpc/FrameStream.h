#pragma once
// One socket that carries frames: a read loop feeding the decoder, a queue of
// frames to write, and one close. Everything runs on the stream's strand.

#include <sys/types.h>

#include <asio.hpp>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/xpc/Frame.h"

namespace xpc {

using Socket = asio::local::stream_protocol::socket;
using Strand = asio::strand<asio::any_io_executor>;

class FrameStream : public std::enable_shared_from_this<FrameStream> {
public:
    // Frames waiting to be written beyond which the stream gives up on its peer.
    static constexpr std::size_t maxQueuedFrames = 4096;

    struct Events {
        std::function<void(Frame frame)> frame;
        // Called once, when the stream closes for any reason.
        std::function<void(const std::string& reason)> closed;
    };

    FrameStream(Socket socket, Strand strand);

    // Before start(): closes the stream when a frame that has begun to arrive
    // is still incomplete this long after its first byte.
    void setIncompleteFrameTimeout(std::chrono::steady_clock::duration timeout) { frameTimeout_ = timeout; }
    // Before start(): every message read must come from a process the check
    // accepts, by the credentials the kernel attaches to each (SO_PASSCRED,
    // which the socket must have had before the peer wrote). A message without
    // them, from another process, or carrying descriptors closes the stream.
    void setSenderCheck(std::function<bool(pid_t pid, uid_t uid)> check) { senderCheck_ = std::move(check); }
    // On the strand: starts reading.
    void start(Events events);
    // On the strand: queues an encoded frame.
    void write(Bytes frame);
    // On the strand: closes the socket and reports it once.
    void close(const std::string& reason);

    Socket& socket() { return socket_; }
    const Strand& strand() const { return strand_; }
    bool closed() const { return closed_; }

private:
    void read();
    // The same, one message at a time with its sender's credentials.
    void readChecked();
    // Decodes what was read into the buffer; false once the stream closed.
    bool consume(std::size_t count);
    void writeNext();
    // After a read: the incomplete frame's deadline starts, stays or goes.
    void watchIncompleteFrame(bool frameCompleted);

    Socket socket_;
    Strand strand_;
    Events events_;
    FrameDecoder decoder_;
    std::array<std::uint8_t, 16 * 1024> readBuffer_{};
    std::deque<Bytes> writeQueue_;
    std::optional<std::chrono::steady_clock::duration> frameTimeout_;
    std::function<bool(pid_t pid, uid_t uid)> senderCheck_;
    asio::steady_timer frameDeadline_;
    bool deadlineArmed_ = false;
    std::uint64_t deadlineGeneration_ = 0;
    bool started_ = false;
    bool writing_ = false;
    bool closed_ = false;
};

}  // namespace xpc
