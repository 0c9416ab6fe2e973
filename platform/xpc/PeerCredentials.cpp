#include "platform/xpc/PeerCredentials.h"

#include <poll.h>
#include <sys/socket.h>

#include "platform/posix/ChildCall.h"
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
    struct pollfd poll {
        peer.pidfd.get(), POLLIN, 0
    };
    // A process descriptor becomes readable when its process ends.
    return ::poll(&poll, 1, 0) == 0;
}

bool peerSatisfies(const PeerCredentials& peer, const std::string& requirementText, std::string* reason,
                   security::VerifiedHashes* hashes) {
    auto fail = [&](const std::string& why) {
        if (reason) *reason = why;
        return false;
    };
    SecRequirementRef requirement;
    if (SecRequirementCreateWithString(requirementText, kSecCSDefaultFlags, &requirement) != errSecSuccess)
        return fail("requirement does not compile");
    SecCodeRef code;
    if (SecCodeCopyGuestWithPID(peer.pid, kSecCSDefaultFlags, &code) != errSecSuccess)
        return fail("cannot read the peer's code");
    // The process folder and the executable were opened above; if the process
    // that connected is still alive now, it is the one they belong to (its id
    // was not reused), and every later read through them is of that process.
    if (!peerStillRunning(peer)) return fail("the peer ended");
    std::string violation;
    const OSStatus status =
        SecCodeCheckValidity(code, kSecCSCheckAllArchitectures | kSecCSCheckNestedCode | kSecCSStrictValidate,
                             requirement, &violation, hashes);
    if (status == errSecCSRuntimeViolation) return fail(violation);
    if (status != errSecSuccess) return fail(SecCodeStatusDescription(status));
    return true;
}

bool peerSatisfies(PeerCheck where, const PeerCredentials& peer, const std::string& requirement, std::string* reason,
                   security::VerifiedHashes* hashes) {
    if (where == PeerCheck::inProcess) return peerSatisfies(peer, requirement, reason, hashes);
    // The answer: the lines of the hashes the child knows, a line "=", then
    // "1", or "0" and the reason. The child starts with a copy of the hashes.
    constexpr std::string_view end = "=\n";
    const auto answer = posix::callInChild([&] {
        std::string why;
        const bool satisfied = peerSatisfies(peer, requirement, &why, hashes);
        return (hashes ? hashes->encode() : std::string()) + std::string(end) + (satisfied ? "1" : "0" + why);
    });
    std::string_view verdict;
    if (answer) {
        const std::string_view text(*answer);
        const auto at = text.starts_with(end) ? 0 : text.find("\n" + std::string(end));
        if (at != std::string_view::npos) {
            const auto entries = at == 0 ? 0 : at + 1;
            if (hashes) hashes->merge(text.substr(0, entries));
            verdict = text.substr(entries + end.size());
        }
    }
    if (verdict == "1") return true;
    if (reason) *reason = !verdict.empty() ? std::string(verdict.substr(1)) : "the check did not finish";
    return false;
}

}  // namespace xpc
