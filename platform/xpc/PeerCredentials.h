#pragma once
// Who is at the other end of a Unix-domain socket, as the kernel tells it, and
// the code-signing check of that process.

#include <sys/types.h>

#include <asio/any_io_executor.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/posix/FileDescriptor.h"
#include "platform/security/VerifiedHashes.h"
#include "platform/xpc/CheckProcess.h"

namespace xpc {

struct PeerCredentials {
    pid_t pid = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    // A process descriptor of the peer as it was when it connected (empty when
    // the kernel cannot give one).
    posix::FileDescriptor pidfd;
};

// The peer of a connected socket; none when the kernel does not say.
std::optional<PeerCredentials> peerCredentials(int socket);

// Whether the process is still the one that connected (false once it ended).
bool peerStillRunning(const PeerCredentials& peer);

// Whether the peer's running executable (or the bundle whose main executable it
// is) is validly signed and satisfies the requirement text, and the process
// keeps the hardened runtime's rules (non-dumpable, not traced, no code mapped
// from outside its signature and the system folders; see
// platform/security/HardenedRuntime.h). Reads the code
// through the process, opened once; with a process descriptor it also makes sure
// that the process it read is the one that connected. It names the process that
// connected, not later holders of the socket: the connection ties each message
// to that process (ServerConnection.h).
// With hashes (may be null), signed files unchanged since they were hashed
// there are not read again (platform/security/VerifiedHashes.h).
bool peerSatisfies(const PeerCredentials& peer, const std::string& requirement, std::string* reason,
                   security::VerifiedHashes* hashes = nullptr);

// Where a server checks its peers: in its own process, or each check in a child
// process forked for it (CheckProcess.h), so that the crypto library's code and
// tables that a check loads stay out of a long-lived server, and a check that
// hangs or runs wild on hostile files ends with its child. The child suits a
// server whose process has one thread.
enum class PeerCheck { inProcess, inChild };

// peerSatisfies, made where the check says: done runs once on the executor with
// the verdict and, for a refusal, the reason. In this process the check runs
// at once, and the caller waits for it; in a child the caller never waits, and
// the check keeps only the peer's process descriptor, reads the peer's
// files with the peer's own user and group, and is bounded by the limits; a
// child that cannot be started, breaks a limit or passes the deadline refuses
// the peer. The hashes a child made come back into hashes.
void checkPeer(const asio::any_io_executor& executor, PeerCheck where, const PeerCredentials& peer,
               const std::string& requirement, std::shared_ptr<security::VerifiedHashes> hashes,
               const ChildLimits& limits, std::function<void(bool satisfied, std::string reason)> done);

}  // namespace xpc
