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
// Limits) a connection is closed before its peer is checked; so is one whose
// user had a connection refused by its check just before (root's excepted).
// Every refusal, whatever its cause, reaches the refusal handler.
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
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "platform/xpc/ServerConnection.h"

namespace xpc {

class Listener : public std::enable_shared_from_this<Listener> {
public:
    using Delegate = std::function<bool(const std::shared_ptr<ServerConnection>& connection)>;
    // A connection refused: its peer's user and process, and why. On the
    // listener's strand.
    using RefusalHandler = std::function<void(uid_t user, pid_t process, const std::string& reason)>;

    // What one listener takes at most, so that no number of peers can wear out
    // its descriptors or memory.
    struct Limits {
        // Open connections of one user (also while their check runs); one more
        // is closed at once, before its peer is checked.
        std::size_t connections = 8;
        // Open connections of all users but root together. Root's connections
        // do not count here: root's client always has room.
        std::size_t otherUsers = 32;
        // Once this many of a user's connections were refused by their checks
        // within refusalHold, the same user's next connections are refused
        // unchecked until refusalHold has passed since the first of them
        // (root's never): no flood of refused connections costs a check each,
        // and one refusal alone does not keep out the user's next client.
        std::size_t refusalsBeforeHold = 3;
        std::chrono::steady_clock::duration refusalHold = std::chrono::seconds(1);
        // What one peer check may take (CheckProcess.h); past its deadline the
        // peer is refused.
        ChildLimits check;
        // A connection that sends no call this long after it was checked is closed.
        std::chrono::steady_clock::duration firstCall = std::chrono::seconds(10);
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
    void setRefusalHandler(RefusalHandler handler);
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
    void take(Socket socket);
    void refused(uid_t user, pid_t process, const std::string& reason);
    void countRefusal(uid_t user);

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
    RefusalHandler refusalHandler_;
    std::set<std::shared_ptr<ServerConnection>> live_;
    std::map<uid_t, std::size_t> perUser_;  // open connections of each user
    std::size_t others_ = 0;                // open connections of all users but root
    struct Refusals {
        std::chrono::steady_clock::time_point since;
        std::size_t count = 0;
    };
    std::map<uid_t, Refusals> refusals_;  // of each user's checks, in the present hold window
    bool resumed_ = false;
};

}  // namespace xpc
