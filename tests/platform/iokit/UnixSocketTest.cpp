// The stand-ins' client socket against a listener the test plays the machine on.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/iokit/UnixSocket.h"
#include "tests/support/TemporaryFolder.h"

namespace {

using namespace std::chrono_literals;

// The listener plays the machine. Each pass of the loop connects one client with a 100 ms limit
// and accepts it, so both peer behaviours share one socket file.
TEST(UnixSocket, ReceiveReadsWhatCameAndFailsWhenThePeerGoesOrFallsSilent) {
    testsupport::TemporaryFolder folder;
    const auto path = folder / "machine.sock";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // strncpy leaves the last byte of the zeroed address alone, so the path stays terminated even
    // if it is too long.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // A backlog of 4 is ample, since each pass queues one connection before accepting it.
    ASSERT_EQ(::listen(listener, 4), 0);

    enum class Peer { answersThenCloses, silent };
    for (const Peer peer : {Peer::answersThenCloses, Peer::silent}) {
        auto socket = iokit::UnixSocket::connect(path, 100ms);
        ASSERT_TRUE(socket);
        const int machine = ::accept(listener, nullptr, nullptr);
        ASSERT_GE(machine, 0);
        if (peer == Peer::answersThenCloses) {
            // Three separate two-byte sends, then SHUT_WR, so receiveAll must join pieces that may
            // arrive apart. MSG_NOSIGNAL keeps a send from raising SIGPIPE in the test.
            for (const char* piece : {"ab", "cd", "ef"}) ::send(machine, piece, 2, MSG_NOSIGNAL);
            ::shutdown(machine, SHUT_WR);
            char bytes[6];
            EXPECT_TRUE(socket->receiveAll(bytes, sizeof bytes));
            EXPECT_EQ(std::string(bytes, sizeof bytes), "abcdef");
        }
        // The peer has gone, or says nothing within the socket's time limit.
        char byte;
        EXPECT_FALSE(socket->receiveAll(&byte, 1));
        // A failed receive must leave the socket closed on both paths: end of stream and time
        // limit.
        EXPECT_FALSE(socket->isOpen());
        ::close(machine);
    }
    ::close(listener);
}

}  // namespace
