#pragma once
// The server side of a service: a Unix-domain stream socket in a folder that
// only root may write (see ServiceSocket.h), accepting connections on an asio
// executor (the helper's main loop).
//
// For every accepted connection the delegate runs on the listener's strand; it
// sets the connection's requirement and handlers and returns true to keep it
// (the listener then resumes it, if the delegate did not) or false to close it
// at once. The listener keeps every accepted connection until it ends; when the
// listener goes, the connections it still keeps close. Past its limits (see
// Limits) a connection is closed without a word.
//
//   auto listener = xpc::Listener::create(io.get_executor(), xpc::servicePath(root, "dev.example.service"));
//   listener->setDelegate([&](const std::shared_ptr<xpc::ServerConnection>& connection) {
//       connection->setCodeSigningRequirement(requirementText);
//       connection->setHandler([](const std::string& operation, xpc::Bytes payload, xpc::Responder reply) {
//           if (operation == "helloWithReply:") reply(xpc::Bytes{'2'});
//       });
//       connection->setInvalidationHandler([] { /* one per connection, refusals included */ });
//       return true;
//   });
//   listener->resume();

#include <sys/types.h>

#include <asio.hpp>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <utility>

#include "platform/xpc/ServerConnection.h"

namespace xpc {

class Listener : public std::enable_shared_from_this<Listener> {
public:
    using Delegate = std::function<bool(const std::shared_ptr<ServerConnection>& connection)>;

    // What one listener takes at most, so that no number of peers can wear out
    // its descriptors or memory.
    struct Limits {
        // Open connections; one more is closed at once, before its peer is checked.
        std::size_t connections = 8;
        // A connection whose frame stays incomplete this long is closed.
        std::chrono::steady_clock::duration incompleteFrame = std::chrono::seconds(10);
    };

    // Prepares the folder, replaces a stale socket and listens; throws
    // std::system_error when it cannot, also when another listener still
    // answers on the path.
    static std::shared_ptr<Listener> create(const asio::any_io_executor& executor, std::filesystem::path socketPath,
                                            Limits limits);
    static std::shared_ptr<Listener> create(const asio::any_io_executor& executor, std::filesystem::path socketPath) {
        return create(executor, std::move(socketPath), Limits{});
    }
    ~Listener();

    void setDelegate(Delegate delegate);
    // Where the peers of connections accepted from now on are checked; in this
    // process unless set.
    void setPeerCheck(PeerCheck where);
    // The hashes of signed files that the peer checks of connections accepted
    // from now on share (platform/security/VerifiedHashes.h); a set of its own
    // on the system clock unless set.
    void setVerifiedHashes(std::shared_ptr<security::VerifiedHashes> hashes);
    // Starts accepting.
    void resume();
    // Stops accepting and removes the socket; open connections stay.
    void cancel();

    const std::filesystem::path& socketPath() const { return socketPath_; }

private:
    Listener(const asio::any_io_executor& executor, std::filesystem::path socketPath, Limits limits);
    void accept();
    void stop();

    asio::any_io_executor executor_;
    Strand strand_;
    std::filesystem::path socketPath_;
    Limits limits_;
    asio::local::stream_protocol::acceptor acceptor_;
    asio::steady_timer retry_;
    std::pair<dev_t, ino_t> socketIdentity_{0, 0};
    Delegate delegate_;
    PeerCheck peerCheck_ = PeerCheck::inProcess;
    // The hashes of the peers' signed files verified so far, shared by its connections.
    std::shared_ptr<security::VerifiedHashes> hashes_ = std::make_shared<security::VerifiedHashes>();
    std::set<std::shared_ptr<ServerConnection>> live_;
    bool resumed_ = false;
};

}  // namespace xpc
