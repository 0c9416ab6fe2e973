#pragma once
// The server side of one accepted connection.
//
// The listener's delegate sets the code-signing requirement, the handler of the
// calls and the invalidation handler, then resumes the connection. Before any
// call is read, the peer (the process that connected, from the kernel's peer
// credentials) must satisfy the requirement; a peer that does not, or a
// connection resumed without a requirement, is closed, which counts as its
// invalidation. The check never holds up the executor (see checkPeer) and ends
// at its deadline.
//
// Every call is tied to the checked process, as the target platform ties each
// message to its sender: once the peer passed, whatever it already wrote ends
// the connection (it was written before the check, maybe by the program the
// process ran before the one checked); otherwise the server sends its ready
// frame, and every later message must come from the checked process itself, by
// the credentials the kernel attaches to it, while that process still runs.
// Any other closes the connection unread. A connection that sends no call
// within its first-call bound after ready is closed too.
//
// The invalidation handler runs once, whatever ends the connection. The listener
// keeps the connection while it is open.
//
// Calls reach the handler one at a time, in the order they were sent, on the
// connection's strand (of the listener's executor). Each comes with a Responder
// that sends its one answer from any thread; one that is dropped unanswered
// sends a failure, so every call gets exactly one answer.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/xpc/FrameStream.h"
#include "platform/xpc/PeerCredentials.h"

namespace xpc {

class ServerConnection;

class Responder {
public:
    Responder(std::weak_ptr<ServerConnection> connection, std::uint64_t callId);
    // The answer: a value (possibly empty), or nil. Only the first answer counts.
    void operator()(std::optional<Bytes> reply) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

class ServerConnection : public std::enable_shared_from_this<ServerConnection> {
public:
    using Handler = std::function<void(const std::string& operation, Bytes payload, Responder responder)>;

    ServerConnection(Socket socket, Strand strand, PeerCredentials peer);
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // Set before resume().
    void setCodeSigningRequirement(std::string requirement);
    void setHandler(Handler handler);
    void setInvalidationHandler(std::function<void()> handler);

    // Checks the peer, then starts reading calls. Further calls do nothing.
    void resume();
    // Closes the connection.
    void invalidate();

    pid_t processIdentifier() const { return peer_.pid; }
    uid_t effectiveUserIdentifier() const { return peer_.uid; }
    // On the strand: whether the peer passed its check (false for a refused one).
    bool checked() const { return checked_; }

private:
    friend class Responder;
    friend class Listener;
    void start();
    void received(Frame frame);
    void answer(Bytes frame);
    void ended();
    void checkedPeer(bool satisfied, const std::string& reason);
    void refuse(const std::string& reason);

    std::shared_ptr<FrameStream> stream_;
    PeerCredentials peer_;
    std::optional<std::string> requirement_;
    PeerCheck peerCheck_ = PeerCheck::inProcess;
    std::shared_ptr<security::VerifiedHashes> hashes_;
    Handler handler_;
    std::function<void()> invalidation_;
    std::function<void()> released_;                          // the listener lets go of the connection
    std::function<void(const std::string& reason)> refused_;  // tells the listener why
    ChildLimits checkLimits_;
    std::chrono::steady_clock::duration firstCall_ = std::chrono::seconds(10);
    std::unique_ptr<asio::steady_timer> firstCallTimer_;
    bool checked_ = false;
    bool called_ = false;
    bool resumed_ = false;
    bool ended_ = false;
};

}  // namespace xpc
