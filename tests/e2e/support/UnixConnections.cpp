/*
 * Linux helpers that tell which processes hold connections to a Unix listening socket. clientEnds
 * asks the kernel's sock_diag netlink interface for every Unix socket and keeps the peer inodes of
 * those named after the listener path. socketInodes lists the socket inodes open in one process,
 * and processTree gathers a process and its descendants from /proc. Both inode sets come from the
 * same numbering, so a caller can intersect them.
 */
#include "tests/e2e/support/UnixConnections.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/Descriptors.h"

namespace e2e {

namespace {

// A netlink socket that closes with the object.
class DiagnosticSocket {
public:
    // SOCK_CLOEXEC keeps child processes started later from inheriting the netlink socket.
    DiagnosticSocket() : fd_(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)) {
        if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "cannot open a sock_diag socket");
    }
    ~DiagnosticSocket() { ::close(fd_); }
    DiagnosticSocket(const DiagnosticSocket&) = delete;
    DiagnosticSocket& operator=(const DiagnosticSocket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::set<unsigned long> clientEnds(const std::filesystem::path& listener) {
    const DiagnosticSocket diag;
    struct {
        nlmsghdr header;
        unix_diag_req request;
    } query{};
    query.header.nlmsg_len = sizeof query;
    query.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    // One request with NLM_F_DUMP asks for every matching socket; the replies may span several
    // reads.
    query.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    query.request.sdiag_family = AF_UNIX;
    // All state bits select sockets in any state; the show flags ask for each socket's bound name
    // and its peer's inode.
    query.request.udiag_states = ~0u;
    query.request.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_PEER;
    if (::send(diag.fd(), &query, sizeof query, 0) != static_cast<ssize_t>(sizeof query))
        throw std::system_error(errno, std::generic_category(), "cannot ask sock_diag");

    // An accepted connection carries the listener's name; its peer is the client's end.
    std::set<unsigned long> ends;
    // Aligned so the buffer can be walked as netlink headers; the loop reads until NLMSG_DONE, not
    // just once.
    alignas(nlmsghdr) char buffer[32768];
    for (;;) {
        const ssize_t received = ::recv(diag.fd(), buffer, sizeof buffer, 0);
        if (received < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "cannot read sock_diag");
        }
        auto length = static_cast<unsigned int>(received);
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, length);
             header = NLMSG_NEXT(header, length)) {
            // NLMSG_DONE closes the whole dump, so the set is complete only here.
            if (header->nlmsg_type == NLMSG_DONE) return ends;
            if (header->nlmsg_type == NLMSG_ERROR) {
                const auto* failure = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
                // The kernel reports a negated errno in nlmsgerr, hence the minus sign.
                throw std::system_error(-failure->error, std::generic_category(), "sock_diag refused");
            }
            const auto* socket = static_cast<const unix_diag_msg*>(NLMSG_DATA(header));
            std::string name;
            std::uint32_t peer = 0;
            // The attributes follow the unix_diag_msg inside this message; their length is
            // whatever remains of nlmsg_len.
            auto attributesLength = static_cast<unsigned int>(header->nlmsg_len - NLMSG_LENGTH(sizeof *socket));
            for (auto* attribute = reinterpret_cast<rtattr*>(const_cast<unix_diag_msg*>(socket) + 1);
                 RTA_OK(attribute, attributesLength); attribute = RTA_NEXT(attribute, attributesLength)) {
                if (attribute->rta_type == UNIX_DIAG_NAME) {
                    // A path's name ends at its terminating zero, when the kernel passes one on.
                    name.assign(static_cast<const char*>(RTA_DATA(attribute)), RTA_PAYLOAD(attribute));
                    // Abstract names begin with a zero byte, so they shrink to empty and never
                    // equal a non-empty listener path.
                    name.resize(std::strlen(name.c_str()));
                }
                if (attribute->rta_type == UNIX_DIAG_PEER && RTA_PAYLOAD(attribute) >= sizeof peer)
                    std::memcpy(&peer, RTA_DATA(attribute), sizeof peer);
            }
            // The listening socket itself has the name but no peer, so peer 0 leaves it out.
            if (peer != 0 && name == listener.string()) ends.insert(peer);
        }
    }
}

std::set<unsigned long> socketInodes(pid_t pid) {
    std::set<unsigned long> inodes;
    for (const auto& descriptor : testsupport::openDescriptors(pid))
        if (descriptor.target.starts_with("socket:[")) inodes.insert(std::stoul(descriptor.target.substr(8)));
    return inodes;
}

std::set<pid_t> processTree(pid_t root) {
    // Each running process's parent, from /proc/<pid>/stat (its fourth field,
    // after the name in parentheses, which may hold anything).
    std::multimap<pid_t, pid_t> children;
    std::error_code error;
    // The error_code overload keeps an unreadable /proc from throwing; a process that ends
    // mid-scan leaves an empty stat line, which the ')' check skips.
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream file(entry.path() / "stat");
        std::string stat;
        std::getline(file, stat);
        // rfind, because the command name in parentheses may itself contain ')'.
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        pid_t parent = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2)
            children.emplace(parent, std::stoi(name));
    }
    std::set<pid_t> tree;
    // Only a root that no longer exists (ESRCH) gives an empty set; EPERM still counts as running.
    if (::kill(root, 0) != 0 && errno == ESRCH) return tree;
    std::vector<pid_t> next{root};
    while (!next.empty()) {
        const pid_t pid = next.back();
        next.pop_back();
        // Skipping pids already in the tree stops a loop if parent links read at different moments
        // form a cycle.
        if (!tree.insert(pid).second) continue;
        for (auto [at, end] = children.equal_range(pid); at != end; ++at) next.push_back(at->second);
    }
    return tree;
}

}  // namespace e2e
