// The transport over real sockets: the test program is both the service and
// its (signed) client.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "XpcTestSupport.h"
#include "platform/xpc/Connection.h"
#include "platform/xpc/Listener.h"
#include "platform/xpc/ServiceSocket.h"

namespace {

using xpc::Bytes;
using xpctest::Monitor;

// Copies the characters of text into Bytes with no terminating zero, so bytes("c") is one byte and
// bytes("") is empty.
Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// What the client side saw of one call.
struct Outcome {
    // How many times each callback ran; a call that ends properly has exactly one of the two at 1,
    // and a 2 would show a double delivery.
    int replies = 0;
    int errors = 0;
    // Stays empty both for a nil reply and for no reply at all, so replies is what tells a nil
    // answer apart from an unanswered call.
    std::optional<Bytes> reply;
    std::optional<xpc::Error> error;
};

// Each test gets a fresh root, a loop thread and a listener on a socket inside that root; service
// handlers run on the loop thread and record into the vectors below, which tests read only under
// the monitor's lock.
class Transport : public ::testing::Test {
protected:
    xpctest::TempRoot root;
    xpctest::EventLoop loop;
    std::filesystem::path socket = xpc::servicePath(root.path(), "dev.morvane.tests.service");
    std::shared_ptr<xpc::Listener> listener;

    // The service's side, guarded by monitor.
    Monitor monitor;
    std::vector<std::string> operations;
    std::vector<Bytes> payloads;
    // Responders of "hold" calls, kept so a test can answer them later and in any order.
    std::vector<xpc::Responder> held;
    // Keeps each accepted connection alive and lets a test end one from the service side.
    std::vector<std::shared_ptr<xpc::ServerConnection>> accepted;
    int serverInvalidations = 0;

    // Operations: "echo" answers the payload, "nil" answers nil, "hold" keeps
    // the answer for the test, "drop" never answers.
    void SetUp() override {
        listener = xpc::Listener::create(loop.executor(), socket);
        // Runs once per incoming connection; returning true accepts it after its requirement and
        // handlers are set.
        listener->setDelegate([this](const std::shared_ptr<xpc::ServerConnection>& connection) {
            connection->setCodeSigningRequirement(R"(identifier "dev.morvane.tests.xpc")");
            // Records under the lock, then answers after the lock is released, so the monitor
            // mutex is not held while the responder runs. Every operation other than echo and nil
            // gets no answer here: a hold's responder is kept in held, the others go out of scope
            // unanswered.
            connection->setHandler([this](const std::string& operation, Bytes payload, xpc::Responder responder) {
                monitor.update([&] {
                    operations.push_back(operation);
                    payloads.push_back(payload);
                    if (operation == "hold") held.push_back(responder);
                });
                // payloads already holds a copy from the push_back above, so the move empties only
                // this local.
                if (operation == "echo") responder(std::move(payload));
                if (operation == "nil") responder(std::nullopt);
            });
            // Counted per connection; tests that use raw sockets wait on this count to know the
            // service has ended each one.
            connection->setInvalidationHandler([this] { monitor.update([&] { ++serverInvalidations; }); });
            monitor.update([&] { accepted.push_back(connection); });
            return true;
        });
        // All handlers are set before resume, so no connection is accepted without them.
        listener->resume();
    }

    // gtest runs TearDown before the fixture's members are destroyed; stopping the loop first
    // means no handler touches these vectors while they go away.
    void TearDown() override { loop.stop(); }

    // The invalidation handler is set before resume so an invalidation that happens at once is
    // still counted.
    std::shared_ptr<xpc::Connection> connect(xpc::Connection::Options options = {}) {
        auto connection = xpc::Connection::create(loop.executor(), socket, options);
        connection->setInvalidationHandler([this](const xpc::Error& error) {
            monitor.update([&] {
                ++clientInvalidations;
                invalidation = error;
            });
        });
        connection->resume();
        return connection;
    }

    // Both callbacks hold outcome by reference, so it must stay alive until the call has ended;
    // each test keeps it in scope past its waitFor.
    void send(xpc::Connection& connection, const std::string& operation, Bytes payload, Outcome& outcome) {
        connection.send(
            operation, std::move(payload),
            [this, &outcome](std::optional<Bytes> reply) {
                monitor.update([&] {
                    ++outcome.replies;
                    outcome.reply = std::move(reply);
                });
            },
            [this, &outcome](const xpc::Error& error) {
                monitor.update([&] {
                    ++outcome.errors;
                    outcome.error = error;
                });
            });
    }

    // True once either callback has run; read only under the monitor lock, as waitFor's predicate
    // is.
    static bool ended(const Outcome& outcome) { return outcome.replies + outcome.errors > 0; }

    int clientInvalidations = 0;
    std::optional<xpc::Error> invalidation;
};

TEST_F(Transport, RepliesReachTheirOwnCallsAndKeepNilApartFromEmpty) {
    auto client = connect();
    Outcome first, second, third;
    // Raw bytes that are no JSON list reach the service unchanged.
    const Bytes raw{0x00, 0xFF, '{', '}'};
    send(*client, "hold", raw, first);
    send(*client, "hold", bytes("b"), second);
    send(*client, "hold", bytes("c"), third);
    // Waits until all three reach the service before answering, so the answers below really go out
    // in reverse.
    ASSERT_TRUE(monitor.waitFor([&] { return held.size() == 3; }));

    // Answered in reverse order: each reply still reaches its own call.
    held[2](bytes("C"));
    // nil reaches the caller as a reply with no value, while the empty Bytes next arrives as a
    // reply holding zero bytes.
    held[1](std::nullopt);
    held[0](Bytes{});
    ASSERT_TRUE(monitor.waitFor([&] { return ended(first) && ended(second) && ended(third); }));

    std::lock_guard lock(monitor.mutex());
    EXPECT_EQ(payloads[0], raw);
    EXPECT_EQ(third.reply, bytes("C"));
    // The reply count proves the nil came back as an answer, since second.reply would be empty too
    // had nothing arrived.
    EXPECT_EQ(second.replies, 1);
    EXPECT_FALSE(second.reply.has_value());
    ASSERT_TRUE(first.reply.has_value());
    EXPECT_TRUE(first.reply->empty());
    EXPECT_EQ(first.errors + second.errors + third.errors, 0);
}

TEST_F(Transport, CallsOnOneConnectionKeepTheirOrder) {
    auto client = connect();
    constexpr int count = 200;
    std::vector<Outcome> outcomes(count);
    std::vector<int> replyOrder;
    for (int i = 0; i < count; ++i) {
        // Each reply callback appends its own index, so replyOrder must read 0 to 199; a failed
        // call leaves it short and the wait below returns false.
        client->send(
            "echo", bytes(std::to_string(i)),
            [this, i, &replyOrder](std::optional<Bytes>) { monitor.update([&] { replyOrder.push_back(i); }); },
            [](const xpc::Error&) {});
    }
    ASSERT_TRUE(monitor.waitFor([&] { return replyOrder.size() == count; }));
    std::lock_guard lock(monitor.mutex());
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(payloads[static_cast<std::size_t>(i)], bytes(std::to_string(i)));
        EXPECT_EQ(replyOrder[static_cast<std::size_t>(i)], i);
    }
}

TEST_F(Transport, EveryPendingCallFailsOnceWhenTheConnectionDrops) {
    auto client = connect();
    std::vector<Outcome> outcomes(3);
    for (auto& outcome : outcomes) send(*client, "hold", {}, outcome);
    ASSERT_TRUE(monitor.waitFor([&] { return held.size() == 3; }));

    // The client's only connection, ended from the service's side; both the service's and the
    // client's invalidation handlers fire.
    accepted.front()->invalidate();
    ASSERT_TRUE(monitor.waitFor([&] { return clientInvalidations == 1 && serverInvalidations == 1; }));
    // Answers after the drop go nowhere.
    for (auto& responder : held) responder(bytes("late"));
    Outcome afterwards;
    // A call on the ended connection fails with an error instead of reaching the service.
    send(*client, "echo", bytes("x"), afterwards);
    ASSERT_TRUE(monitor.waitFor([&] { return ended(afterwards); }));

    std::lock_guard lock(monitor.mutex());
    for (const auto& outcome : outcomes) {
        // Each pending call failed exactly once and got no reply, even though the service answered
        // it after the drop.
        EXPECT_EQ(outcome.errors, 1);
        EXPECT_EQ(outcome.replies, 0);
    }
    EXPECT_EQ(afterwards.errors, 1);
    EXPECT_EQ(clientInvalidations, 1);
    EXPECT_EQ(serverInvalidations, 1);
}

TEST_F(Transport, ACallTheServiceDropsFailsAndTheConnectionStays) {
    auto client = connect();
    Outcome dropped, unknown, echoed;
    send(*client, "drop", {}, dropped);
    // An unknown operation falls through the handler like drop: the responder is released
    // unanswered and the client sees noReply.
    send(*client, "noSuchOperation", {}, unknown);
    send(*client, "echo", bytes("still here"), echoed);
    ASSERT_TRUE(monitor.waitFor([&] { return ended(dropped) && ended(unknown) && ended(echoed); }));
    std::lock_guard lock(monitor.mutex());
    ASSERT_TRUE(dropped.error && unknown.error);
    EXPECT_EQ(dropped.error->code, xpc::Error::Code::noReply);
    EXPECT_EQ(unknown.error->code, xpc::Error::Code::noReply);
    EXPECT_EQ(echoed.reply, bytes("still here"));
    // The unanswered calls did not end the connection; the echo after them still came back.
    EXPECT_EQ(clientInvalidations, 0);
}

TEST_F(Transport, AnOversizedFrameClosesTheConnectionBeforeAnyOperation) {
    // A client that writes the frame header by hand.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    // Zero-initialised, so the strncpy below, limited to one byte short of sun_path, leaves a
    // terminating zero.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::uint32_t length = xpc::maxFrameBody + 1;
    // The length goes most significant byte first: shifts by 24, 16, 8 and 0 take its four bytes
    // in that order, followed by one more byte.
    const unsigned char header[] = {static_cast<unsigned char>(length >> 24), static_cast<unsigned char>(length >> 16),
                                    static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length), 1};
    ASSERT_EQ(::write(fd, header, sizeof header), static_cast<ssize_t>(sizeof header));
    char buffer[16];
    // read returning 0 is end of file: the service closed the connection without sending anything.
    EXPECT_EQ(::read(fd, buffer, sizeof buffer), 0);  // closed by the service
    ::close(fd);
    ASSERT_TRUE(monitor.waitFor([&] { return serverInvalidations == 1; }));
    std::lock_guard lock(monitor.mutex());
    // No handler ran, so the frame was refused before any operation was dispatched.
    EXPECT_TRUE(operations.empty());
}

// Only what the checked process itself writes after the ready frame is served:
// not what it wrote before, nor what a child holding the socket writes, nor a
// message that carries descriptors.
TEST_F(Transport, OnlyCallsTheCheckedProcessWroteAfterTheReadyFrameAreServed) {
    // Each sender uses its own connection, so the service ends four in all, the count awaited
    // below.
    enum class Sender { before, child, withDescriptor, itself };
    const Sender senders[] = {Sender::before, Sender::child, Sender::withDescriptor, Sender::itself};
    const Bytes call = *xpc::encode(xpc::Frame::call(1, "echo", bytes("x")));
    for (const Sender sender : senders) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        if (sender == Sender::before) {
            ASSERT_EQ(::write(fd, call.data(), call.size()), ssize_t(call.size()));
        }
        // The ready frame is 13 bytes; index 4 is the byte right after the four-byte length, as in
        // the header the oversized test builds.
        std::uint8_t ready[13];
        const ssize_t got = ::read(fd, ready, sizeof ready);
        if (sender == Sender::before) {
            EXPECT_EQ(got, 0) << "closed unready";
        } else {
            ASSERT_EQ(got, 13);
            EXPECT_EQ(ready[4], 4) << "the ready frame";
            if (sender == Sender::itself) {
                ASSERT_EQ(::write(fd, call.data(), call.size()), ssize_t(call.size()));
            } else if (sender == Sender::child) {
                // The child inherits fd and writes the call, exiting 0 only on a full write; the
                // parent waits so the write has happened before it reads.
                const pid_t child = ::fork();
                // _exit ends the child without running exit handlers or flushing stdio buffers it
                // shares with the test process.
                if (child == 0) ::_exit(::write(fd, call.data(), call.size()) == ssize_t(call.size()) ? 0 : 1);
                int status = 0;
                ASSERT_EQ(::waitpid(child, &status, 0), child);
            } else {
                iovec data{const_cast<std::uint8_t*>(call.data()), call.size()};
                // Sized and aligned for exactly one descriptor, as the CMSG macros require.
                alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
                msghdr message{};
                message.msg_iov = &data;
                message.msg_iovlen = 1;
                message.msg_control = control;
                message.msg_controllen = sizeof control;
                cmsghdr* part = CMSG_FIRSTHDR(&message);
                part->cmsg_level = SOL_SOCKET;
                part->cmsg_type = SCM_RIGHTS;
                part->cmsg_len = CMSG_LEN(sizeof(int));
                const int passed = STDIN_FILENO;
                std::memcpy(CMSG_DATA(part), &passed, sizeof passed);
                ASSERT_EQ(::sendmsg(fd, &message, 0), ssize_t(call.size()));
            }
            std::uint8_t answer[64];
            // Only the process's own write after ready gets the echo back; every other connection
            // reads end of file.
            const ssize_t answered = ::read(fd, answer, sizeof answer);
            if (sender == Sender::itself)
                EXPECT_GT(answered, 0) << "the echo";
            else
                EXPECT_EQ(answered, 0) << static_cast<int>(sender);
        }
        ::close(fd);
    }
    ASSERT_TRUE(monitor.waitFor([&] { return serverInvalidations == 4; }));
    std::lock_guard lock(monitor.mutex());
    EXPECT_EQ(operations, std::vector<std::string>{"echo"}) << "only the checked process's own call after ready";
}

TEST_F(Transport, ACallTooLargeForAFrameFailsWithoutBeingSent) {
    auto client = connect();
    Outcome large, small;
    // A payload as long as the whole frame-body limit fails on the client with tooLarge; the small
    // call after it is still sent and answered.
    send(*client, "echo", Bytes(xpc::maxFrameBody, 'x'), large);
    send(*client, "echo", bytes("small"), small);
    ASSERT_TRUE(monitor.waitFor([&] { return ended(large) && ended(small); }));
    std::lock_guard lock(monitor.mutex());
    ASSERT_TRUE(large.error);
    EXPECT_EQ(large.error->code, xpc::Error::Code::tooLarge);
    EXPECT_EQ(small.reply, bytes("small"));
    EXPECT_EQ(operations, std::vector<std::string>{"echo"});
}

TEST_F(Transport, TheClientRefusesAServerThatDoesNotRunAsTheExpectedUser) {
    // 4242 is not the user the service runs as, so the client ends the connection once it checks.
    auto client = connect({.serverUser = 4242});  // the tests' service runs as root
    Outcome outcome;
    send(*client, "echo", bytes("x"), outcome);
    ASSERT_TRUE(monitor.waitFor([&] { return ended(outcome) && clientInvalidations == 1; }));
    std::lock_guard lock(monitor.mutex());
    // The call fails either way (before or after the check ended the connection).
    EXPECT_EQ(outcome.errors, 1);
    ASSERT_TRUE(invalidation);
    EXPECT_EQ(invalidation->code, xpc::Error::Code::serverNotTrusted);
    EXPECT_TRUE(operations.empty());
}

TEST(ServiceSocket, OneListenerAtATimeInAFolderOnlyRootMayWrite) {
    xpctest::TempRoot root;
    xpctest::EventLoop loop;
    const auto path = xpc::servicePath(root.path(), "dev.morvane.tests.folder");
    {
        // first holds the socket and answers on it, so a second listener at the same path throws.
        auto first = xpc::Listener::create(loop.executor(), path);
        // A listener that still answers keeps its socket.
        EXPECT_THROW(xpc::Listener::create(loop.executor(), path), std::system_error);
        // One that lost its path to a newer listener leaves the newer one's socket alone.
        std::filesystem::remove(path);
        // newer binds the path first lost; destroying first next must not remove newer's socket,
        // and leaving the scope lets newer remove its own.
        auto newer = xpc::Listener::create(loop.executor(), path);
        first.reset();
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    EXPECT_FALSE(std::filesystem::exists(path));

    // A socket nobody answers on is left from an earlier run and replaced.
    ASSERT_EQ(::mknod(path.c_str(), S_IFSOCK | 0600, 0), 0);
    // The socket made by mknod has no listener, so create replaces it; the new listener is
    // destroyed again at once.
    EXPECT_NO_THROW(xpc::Listener::create(loop.executor(), path));

    ::chmod(path.parent_path().c_str(), 0777);
    // The folder was just made writable by everyone, so create refuses; it is set back to 0755
    // right after.
    EXPECT_THROW(xpc::Listener::create(loop.executor(), path), std::system_error);
    ::chmod(path.parent_path().c_str(), 0755);

    // A regular file at the path is refused and left in place.
    std::ofstream(path) << "not a socket";
    EXPECT_THROW(xpc::Listener::create(loop.executor(), path), std::system_error);
    EXPECT_TRUE(std::filesystem::is_regular_file(path));

    EXPECT_THROW(xpc::servicePath(root.path(), "../escape"), std::invalid_argument);
    loop.stop();
}

}  // namespace
