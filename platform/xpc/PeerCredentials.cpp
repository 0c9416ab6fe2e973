#include "platform/xpc/PeerCredentials.h"

#include <poll.h>
#include <sys/socket.h>

#include <asio/post.hpp>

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

void checkPeer(const asio::any_io_executor& executor, PeerCheck where, const PeerCredentials& peer,
               const std::string& requirement, std::shared_ptr<security::VerifiedHashes> hashes,
               const ChildLimits& limits, std::function<void(bool satisfied, std::string reason)> done) {
    if (where == PeerCheck::inProcess) {
        std::string reason;
        const bool satisfied = peerSatisfies(peer, requirement, &reason, hashes.get());
        asio::post(executor, [done = std::move(done), satisfied, reason = std::move(reason)]() mutable {
            done(satisfied, std::move(reason));
        });
        return;
    }
    // The answer: the lines of the hashes the child knows, a line "=", then
    // "1", or "0" and the reason. The child starts with a copy of the hashes.
    ChildLimits confined = limits;
    confined.fileUser = peer.uid;
    confined.fileGroup = peer.gid;
    std::vector<int> keep;
    if (peer.pidfd) keep.push_back(peer.pidfd.get());
    runInChild(
        executor, confined, std::move(keep),
        [&peer, &requirement, hashes] {
            std::string why;
            const bool satisfied = peerSatisfies(peer, requirement, &why, hashes.get());
            return (hashes ? hashes->encode() : std::string()) + "=\n" + (satisfied ? "1" : "0" + why);
        },
        [hashes, done = std::move(done)](std::optional<std::string> answer) {
            constexpr std::string_view end = "=\n";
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
            if (verdict == "1") return done(true, {});
            done(false, !verdict.empty() ? std::string(verdict.substr(1))
                                         : "the check did not finish (its deadline, a limit or a crash ended it)");
        });
}

}  // namespace xpc
