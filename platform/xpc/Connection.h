#pragma once
// The client side of a service connection (see Frame.h for the wire format).
//
// A connection is made with create(), given its handlers, and resume()d; it
// connects in the background, makes sure that the server runs as root (the
// expected user), waits for the server's ready frame (sent once the server has
// checked this process; see Frame.h), and then carries calls. Calls sent before it is connected
// wait and go out in order once it is. Every call ends exactly once: with its
// reply (a value, possibly empty, or nil) or with an error, and every call still
// waiting fails when the connection drops. After that the invalidation handler
// runs, once; the connection is then finished (make a new one to try again).
//
// Every method may be called from any thread. Handlers run on the executor the
// connection was made with, one at a time: whoever runs that executor decides on
// which thread replies arrive.

#include <sys/types.h>

#include <asio.hpp>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/xpc/Error.h"
#include "platform/xpc/FrameStream.h"
#include "platform/xpc/PendingCalls.h"

namespace xpc {

class Connection : public std::enable_shared_from_this<Connection> {
public:
    struct Options {
        // The user the server must run as.
        uid_t serverUser = 0;
    };

    static std::shared_ptr<Connection> create(const asio::any_io_executor& executor, std::filesystem::path socketPath,
                                              Options options);
    static std::shared_ptr<Connection> create(const asio::any_io_executor& executor, std::filesystem::path socketPath) {
        return create(executor, std::move(socketPath), Options{});
    }

    // Before resume(): runs once when the connection ends, after its waiting calls failed.
    void setInvalidationHandler(ErrorHandler handler);
    void resume();
    // Sends one call. Exactly one of reply and failed runs, once.
    void send(std::string operation, Bytes payload, ReplyHandler reply, ErrorHandler failed);
    // Ends the connection; waiting calls fail.
    void invalidate();

    ~Connection();

private:
    Connection(const asio::any_io_executor& executor, std::filesystem::path socketPath, Options options);
    void connected(const asio::error_code& error);
    void received(const Frame& frame);
    void end(Error error);

    enum class State { idle, connecting, greeting, ready, finished };
    Strand strand_;
    std::filesystem::path socketPath_;
    Options options_;
    State state_ = State::idle;
    std::shared_ptr<FrameStream> stream_;
    Socket connecting_;
    std::vector<Bytes> queued_;
    PendingCalls pending_;
    ErrorHandler invalidation_;
};

}  // namespace xpc
