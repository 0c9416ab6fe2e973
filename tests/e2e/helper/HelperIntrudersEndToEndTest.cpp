// The helper against an unprivileged local user, each case on a private
// simulated machine with real processes run as that user: a socket handed on
// to a child or written to before a signed program took over, a client in a
// namespace of its own, a bundle with a FIFO for a signature, a flood of
// refused connections and idle connections that would take every slot.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "tests/e2e/helper/HelperCommands.h"
#include "tests/e2e/helper/MovableClocks.h"
#include "tests/e2e/support/HelperWorld.h"
#include "tests/support/Descriptors.h"
#include "vek_helper/HelperLines.h"

namespace {

using namespace e2e;
using namespace vek;

constexpr uid_t nobody = 65534;
// A second user who owns no file here, as the owner of the machine.
constexpr uid_t owner = 4242;

// Whether the user can run the program: every folder above it searchable.
bool runnableBy(uid_t user, const std::filesystem::path& program) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(user) != 0 || ::setuid(user) != 0) ::_exit(2);
        ::_exit(::access(program.c_str(), X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The machine's root opened to other users, with copies there of the programs
// they run (the build may lie in a folder only its owner may enter). Empty
// when even that root cannot be reached by them.
std::filesystem::path programsForOthers(HelperWorld& world) {
    std::filesystem::permissions(world.root(), std::filesystem::perms(0755));
    const auto folder = world.root() / "bin";
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
    for (const auto& program : {signedClient, unsignedClient, std::filesystem::path(SOCKET_HOLDER)}) {
        const auto copy = folder / program.filename();
        std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing);
        // The signature covers the mode: the copy keeps it.
        std::filesystem::permissions(copy, std::filesystem::status(program).permissions());
    }
    if (!runnableBy(nobody, folder / signedClient.filename())) return {};
    return folder;
}

#define PROGRAMS_FOR_OTHERS(world, folder)                                                                 \
    const auto folder = programsForOthers(world);                                                          \
    if (folder.empty())                                                                                    \
        GTEST_SKIP() << "another user cannot reach the test's machine root " << (world).root()             \
                     << " (a temporary folder inside a folder only its owner may enter): set TMPDIR to a " \
                        "folder that every user may search";

// A connection of the user's, opened from a child of the test: it sends
// nothing and ends when the helper closes it; how many ended so is its status.
pid_t rawConnections(HelperWorld& world, uid_t user, int count) {
    const pid_t child = ::fork();
    if (child != 0) return child;
    if (::setgid(user) != 0 || ::setuid(user) != 0) ::_exit(255);
    int closed = 0;
    for (int i = 0; i < count; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, world.helperSocket().c_str(), sizeof address.sun_path - 1);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) ::_exit(254);
        char byte;
        if (::read(fd, &byte, 1) == 0) ++closed;
        ::close(fd);
    }
    ::_exit(closed == count ? 0 : 1);
}

std::optional<int> exitStatus(pid_t child) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status);
}

// Whether a child of the process (a peer check) runs.
bool checking(pid_t process) {
    std::ifstream children("/proc/" + std::to_string(process) + "/task/" + std::to_string(process) + "/children");
    std::string first;
    return static_cast<bool>(children >> first);
}

std::size_t lines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(HelperIntruders, AChildKeepingASignedProgramsSocketAndFramesWrittenBeforeItRanAreRefused) {
    for (const std::string mode : {"child", "early"}) {
        HelperWorld world;
        Process& helper = world.startHelper();
        PROGRAMS_FOR_OTHERS(world, programs);
        const auto client = programs / signedClient.filename();
        const auto go = world.root() / "go";

        // The helper stands still until the signed program runs in the
        // process that connected: its check then sees only the signed code.
        helper.signal(SIGSTOP);
        Client attacker(programs / "socket_holder", world.root(),
                        {{mode, client.string()}, {{"GO_FILE", go.string()}}, nobody});
        const auto exe = "/proc/" + std::to_string(attacker.process().pid()) + "/exe";
        const bool ran = eventually([&] {
            std::error_code error;
            return std::filesystem::read_symlink(exe, error) == client;
        });
        helper.signal(SIGCONT);
        ASSERT_TRUE(ran) << mode;
        // The signed program's own connection is served, and by then the
        // attacker's (accepted before it) has been checked.
        EXPECT_EQ(attacker.call("hello"), "hello 2") << mode;
        std::ofstream{go};
        if (mode == "child") {
            EXPECT_EQ(attacker.process().readLine(15s), "child refused");
        }
        ASSERT_TRUE(attacker.status()) << mode;  // a round trip after the attack's frames
        EXPECT_FALSE(world.manual(0)) << mode << "\n" << world.log();
        EXPECT_FALSE(world.manual(1)) << mode;
        EXPECT_EQ(attacker.call(holdBoth), "apply ok") << "the signed program itself is served";
    }
}

TEST(HelperIntruders, AClientInAUserAndMountNamespaceOfItsOwnIsRefused) {
    HelperWorld world;
    world.startHelper();
    PROGRAMS_FOR_OTHERS(world, programs);
    const auto client = programs / signedClient.filename();
    const Result unshared =
        run("/bin/sh", {"-c", "setpriv --reuid=65534 --regid=65534 --clear-groups unshare -Um true"});
    if (unshared.status != 0)
        GTEST_SKIP() << "this kernel lets no unprivileged user make namespaces: " << unshared.output;

    Client plain = world.client(client, {{}, {}, nobody});
    ASSERT_EQ(plain.call("hello"), "hello 2");
    // The signed client itself would not talk to a helper whose user its
    // namespace does not map; code injected into it would, on a connection of its own.
    for (const char* flags : {"-Um", "-Urm"}) {
        Client inside(std::filesystem::path("/usr/bin/unshare"), world.root(), {{flags, client.string()}, {}, nobody});
        EXPECT_TRUE(inside.call(std::string("raw") + holdBoth).starts_with("error")) << flags;
    }
    EXPECT_FALSE(world.manual(0));
    EXPECT_FALSE(world.manual(1));
    EXPECT_TRUE(contains(world.log(), "namespace")) << world.log();
    EXPECT_EQ(plain.call(holdBoth), "apply ok");
}

TEST(HelperIntruders, ABundleWithAFifoForItsSignatureStopsNeitherWatchdogNorFuseNorSignals) {
    HelperWorld world;
    const auto shift = startWithMovableClocks(world);
    PROGRAMS_FOR_OTHERS(world, programs);
    // The user's bundle: an unsigned program, and a FIFO where its signature belongs.
    const auto bundle = world.root() / "Fifo.app";
    std::filesystem::create_directories(bundle / "Contents/MacOS");
    std::filesystem::create_directories(bundle / "Contents/_CodeSignature");
    std::filesystem::copy_file(unsignedClient, bundle / "Contents/MacOS/Fifo");
    ASSERT_EQ(::mkfifo((bundle / "Contents/_CodeSignature/CodeSignature").c_str(), 0644), 0);
    ASSERT_EQ(run("/bin/chown", {"-R", "65534:65534", bundle.string()}).status, 0);

    Client application = world.client();
    ASSERT_EQ(application.call(holdBoth), "apply ok");
    Client fifo(bundle / "Contents/MacOS/Fifo", world.root(), {{}, {}, nobody});
    EXPECT_TRUE(fifo.call("hello").starts_with("error"));
    EXPECT_EQ(world.client().call("hello"), "hello 2") << "a new signed client is answered";

    // The application falls silent: 11 s later the watchdog gives the fans back.
    shiftClocks(shift, 11, 11);
    EXPECT_TRUE(eventually([&] { return world.gaveBack(HelperLines::released(ReleaseReason::watchdog)); }, 10s))
        << world.log();

    Client again(bundle / "Contents/MacOS/Fifo", world.root(), {{}, {}, nobody});
    ASSERT_EQ(application.call(holdBoth), "apply ok");
    ASSERT_EQ(world.ctl({"temp", "Tp01", "105"}).status, 0);
    EXPECT_TRUE(eventually([&] { return world.gaveBack(HelperLines::released(ReleaseReason::fuse, 105)); }, 10s))
        << world.log();

    Client third(bundle / "Contents/MacOS/Fifo", world.root(), {{}, {}, nobody});
    world.helper().signal(SIGTERM);
    EXPECT_EQ(world.helper().wait(10s), 0);
}

TEST(HelperIntruders, TwoThousandRefusedConnectionsAddABoundedNumberOfLogLines) {
    HelperWorld world;
    const auto shift = startWithMovableClocks(world);
    PROGRAMS_FOR_OTHERS(world, programs);
    Client application = world.client();
    ASSERT_EQ(application.call("hello"), "hello 2");
    const std::size_t before = lines(world.log());

    // The test's own program, unsigned, as another user.
    EXPECT_EQ(exitStatus(rawConnections(world, nobody, 2000)), 0) << "the helper closed every one";
    ASSERT_TRUE(application.status()) << "still served";
    // The minute of the first refusal passes: its count comes in one line.
    shiftClocks(shift, 61, 61);
    EXPECT_TRUE(eventually([&] { return contains(world.log(), HelperLines::connectionsRefused(1999)); }))
        << world.log();
    const std::string log = world.log();
    EXPECT_LE(lines(log), before + 3) << log;
    EXPECT_EQ(occurrences(log, "odrzucono połączenie (użytkownik 65534, proces "), 1u) << log;
    EXPECT_EQ(log.find(HelperLines::connectionEnded(1)), std::string::npos) << "no end line per refusal";
    EXPECT_EQ(application.call(holdBoth), "apply ok");
}

TEST(HelperIntruders, AnotherUsersTenIdleSignedConnectionsLeaveTheOwnersClientServed) {
    HelperWorld world;
    const auto shift = startWithMovableClocks(world);
    PROGRAMS_FOR_OTHERS(world, programs);
    const auto client = programs / signedClient.filename();

    // Copies of the application, run by another user, that connect and say
    // nothing: once they hold a socket each in the helper, eight of them at least.
    const std::size_t before = testsupport::sockets(world.helper().pid()).size();
    std::vector<std::unique_ptr<Client>> idle;
    for (int i = 0; i < 10; ++i)
        idle.push_back(std::make_unique<Client>(client, world.root(), Client::Options{{}, {}, nobody}));
    // Their checks done (no checking child left), they wait for their first call.
    ASSERT_TRUE(eventually(
        [&] {
            return testsupport::sockets(world.helper().pid()).size() >= before + 8 && !checking(world.helper().pid());
        },
        30s))
        << world.log();

    Client owners = world.client(client, {{}, {}, owner});
    EXPECT_EQ(owners.call(holdBoth), "apply ok");
    EXPECT_TRUE(world.manual(0));
    Client roots = world.client();
    EXPECT_EQ(roots.call("hello"), "hello 2");

    // Ten seconds without a call end the idle ones: the other user has room again.
    shiftClocks(shift, 11, 11);
    ASSERT_TRUE(owners.status());
    EXPECT_TRUE(eventually(
        [&] {
            return world.client(client, {{}, {}, nobody}).call("hello") == "hello 2";
        },
        10s))
        << world.log();
    for (auto& one : idle) EXPECT_TRUE(one->call("hello").starts_with("error"));
}

}  // namespace
