#include "platform/xpc/PeerCredentials.h"

#include <poll.h>
#include <sys/socket.h>

#include "platform/security/CodeSigning.h"

#ifndef SO_PEERPIDFD
#define SO_PEERPIDFD 77
#endif

namespace xpc {

std::optional<PeerCredentials> peerCredentials(int socket) {
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials ||
        credentials.pid <= 0)
        return std::nullopt;
    PeerCredentials peer{credentials.pid, credentials.uid, credentials.gid, {}};
    int pidfd = -1;
    socklen_t pidfdSize = sizeof pidfd;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERPIDFD, &pidfd, &pidfdSize) == 0 && pidfdSize == sizeof pidfd)
        peer.pidfd.reset(pidfd);
    return peer;
}

bool peerStillRunning(const PeerCredentials& peer) {
    if (!peer.pidfd) return true;  // cannot tell; the older kernels' limit
    struct pollfd poll {peer.pidfd.get(), POLLIN, 0};
    // A process descriptor becomes readable when its process ends.
    return ::poll(&poll, 1, 0) == 0;
}

bool peerSatisfies(const PeerCredentials& peer, const std::string& requirementText, std::string* reason) {
    auto fail = [&](const std::string& why) {
        if (reason) *reason = why;
        return false;
    };
    SecRequirementRef requirement;
    if (SecRequirementCreateWithString(requirementText, kSecCSDefaultFlags, &requirement) != errSecSuccess)
        return fail("requirement does not compile");
    SecCodeRef code;
    SecStaticCodeRef staticCode;
    if (SecCodeCopyGuestWithPID(peer.pid, kSecCSDefaultFlags, &code) != errSecSuccess ||
        SecCodeCopyStaticCode(code, kSecCSDefaultFlags, &staticCode) != errSecSuccess)
        return fail("cannot read the peer's code");
    // The executable was opened above; if the process that connected is still
    // alive now, it is the one whose executable was opened (its id was not reused).
    if (!peerStillRunning(peer)) return fail("the peer ended");
    const OSStatus status = SecStaticCodeCheckValidity(
        staticCode, kSecCSCheckAllArchitectures | kSecCSCheckNestedCode | kSecCSStrictValidate, requirement);
    if (status != errSecSuccess) return fail(SecCodeStatusDescription(status));
    return true;
}

}  // namespace xpc
