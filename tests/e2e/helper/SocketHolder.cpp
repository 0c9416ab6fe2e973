// An unsigned program that connects to the helper and then runs a signed one,
// to get its own frames served under the signed program's check:
//
//   socket_holder child <program> [<argument>...]
//       connects, forks a child that keeps the socket, then runs the program in
//       its own process (the one the helper names). The child waits for the
//       file $GO_FILE to exist and for the helper's ready frame (at most 2 s),
//       sends an apply that holds both fans and prints
//       "child served" when an answer comes, "child refused" when the helper
//       closes instead.
//   socket_holder early <program> [<argument>...]
//       connects, writes the same apply at once, then runs the program with the
//       socket left open in it.
//
// The helper's socket is under $SIMMAC_ROOT.

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Quellis/protocol/FanHelperProtocol.h"
#include "Quellis/protocol/HelperInfo.h"
#include "Quellis/support/SystemPaths.h"
#include "platform/xpc/Frame.h"
#include "platform/xpc/ServiceSocket.h"

namespace {

bool writeAll(int fd, const xpc::Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (count <= 0) return false;
        done += static_cast<std::size_t>(count);
    }
    return true;
}

// Reads frames until one whole frame came; false at the end of the stream.
bool readFrame(int fd, xpc::Frame& frame) {
    xpc::FrameDecoder decoder;
    for (;;) {
        if (decoder.next(frame) == xpc::FrameDecoder::Status::frame) return true;
        std::uint8_t buffer[4096];
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0) return false;
        decoder.append(std::span(buffer, static_cast<std::size_t>(count)));
    }
}

xpc::Bytes holdBoth() {
    const std::string targets = R"([{"fan":0,"rpm":2400},{"fan":1,"rpm":2600}])";
    return *xpc::encode(
        xpc::Frame::call(1, std::string(FanHelperProtocol::applySelector), xpc::Bytes(targets.begin(), targets.end())));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: socket_holder child|early <program> [<argument>...]\n");
        return 2;
    }
    const std::string_view mode = argv[1];
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);  // kept across exec on purpose
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = xpc::servicePath(SystemPaths::root(), HelperInfo::machService).string();
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        std::perror("connect");
        return 1;
    }
    if (mode == "early") {
        if (!writeAll(fd, holdBoth())) return 1;
    } else if (mode == "child") {
        if (::fork() == 0) {
            // Once the file named by $GO_FILE exists: the program runs and the
            // helper has had its time to check it.
            const char* go = std::getenv("GO_FILE");
            while (go && ::access(go, F_OK) != 0) ::usleep(10000);
            xpc::Frame frame;
            bool open = true;
            // The helper's ready frame, where it sends one.
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, 2000) > 0) open = readFrame(fd, frame) && frame.kind == xpc::Frame::Kind::ready;
            const bool served =
                open && writeAll(fd, holdBoth()) && readFrame(fd, frame) && frame.kind == xpc::Frame::Kind::reply;
            std::printf("%s\n", served ? "child served" : "child refused");
            std::fflush(stdout);
            return 0;
        }
    } else {
        return 2;
    }
    ::execv(argv[2], argv + 2);
    std::perror("execv");
    return 127;
}
