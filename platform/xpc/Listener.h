#pragma once
// The server side of a service: a Unix-domain stream socket in a folder that
// only root may write (see ServiceSocket.h), accepting connections on an asio
// executor (the helper's main loop).
//
// For every accepted connection the delegate runs on the listener's strand; it
// sets the connection's requirement and handlers and returns true to keep it
// (the listener then resumes it, if the delegate did not) or false to close it
// at once. An accepted connection lives while its socket is open.

#include <asio.hpp>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/xpc/ServerConnection.h"

namespace xpc {

class Listener : public std::enable_shared_from_this<Listener> {
public:
    using Delegate = std::function<bool(const std::shared_ptr<ServerConnection>& connection)>;

    // Prepares the folder, replaces a stale socket and listens; throws
    // std::system_error when it cannot.
    static std::shared_ptr<Listener> create(const asio::any_io_executor& executor, std::filesystem::path socketPath);
    ~Listener();

    void setDelegate(Delegate delegate);
    // Starts accepting.
    void resume();
    // Stops accepting and removes the socket; open connections stay.
    void cancel();

    const std::filesystem::path& socketPath() const { return socketPath_; }

private:
    Listener(const asio::any_io_executor& executor, std::filesystem::path socketPath);
    void accept();

    asio::any_io_executor executor_;
    Strand strand_;
    std::filesystem::path socketPath_;
    asio::local::stream_protocol::acceptor acceptor_;
    Delegate delegate_;
    bool resumed_ = false;
};

}  // namespace xpc
