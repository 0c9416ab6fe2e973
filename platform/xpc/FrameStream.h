#pragma once
// One socket that carries frames: a read loop feeding the decoder, a queue of
// frames to write, and one close. Everything runs on the stream's strand.

#include <asio.hpp>
#include <deque>
#include <functional>
#include <memory>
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
    void writeNext();

    Socket socket_;
    Strand strand_;
    Events events_;
    FrameDecoder decoder_;
    std::array<std::uint8_t, 16 * 1024> readBuffer_{};
    std::deque<Bytes> writeQueue_;
    bool started_ = false;
    bool writing_ = false;
    bool closed_ = false;
};

}  // namespace xpc
