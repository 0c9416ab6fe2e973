// What the helper and its clients pass on to the programs they start: nothing.
// Every descriptor they hold closes on exec, so a program a client starts can
// neither speak on the helper connection nor keep it open once the client is
// gone. Real processes: simmac, the helper, a signed client and its child.

#include <gtest/gtest.h>

#include <signal.h>

#include "tests/e2e/helper/HelperCommands.h"
#include "tests/e2e/support/HelperWorld.h"
#include "tests/support/Descriptors.h"
#include "vek_helper/HelperLines.h"

namespace {

using namespace e2e;
using namespace vek;
using testsupport::inheritableOfItsOwn;
using testsupport::sockets;

// A program a client started; killed with the test.
class Spawned {
public:
    explicit Spawned(const std::string& reply) {
        if (reply.starts_with("spawn ")) pid_ = std::stoi(reply.substr(6));
    }
    ~Spawned() {
        if (pid_ > 0) ::kill(pid_, SIGKILL);
    }
    Spawned(const Spawned&) = delete;
    Spawned& operator=(const Spawned&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

TEST(HelperDescriptors, TheHelperAndAConnectedClientHoldOnlyCloseOnExecDescriptors) {
    HelperWorld world;
    world.startHelper();
    Client client = world.client();
    ASSERT_EQ(client.call(holdBoth), "apply ok");
    // The helper now holds its listener, the accepted connection and the
    // machine's event stream; the client its connection.
    EXPECT_GE(sockets(world.helper().pid()).size(), 3u);
    EXPECT_EQ(inheritableOfItsOwn(world.helper().pid()), std::vector<std::string>{});
    EXPECT_EQ(inheritableOfItsOwn(client.process().pid()), std::vector<std::string>{});
}

TEST(HelperDescriptors, AProgramTheClientStartedHoldsNoSocketAndItsKillReleasesByTheDisconnect) {
    HelperWorld world;
    world.startHelper();
    Client client = world.client();
    ASSERT_EQ(client.call(holdBoth), "apply ok");
    const Spawned child(client.call("spawn /usr/bin/sleep 60"));
    ASSERT_GT(child.pid(), 0);
    // Started and past exec: it runs sleep now.
    ASSERT_TRUE(eventually([&] {
        std::error_code error;
        return std::filesystem::read_symlink("/proc/" + std::to_string(child.pid()) + "/exe", error) ==
               "/usr/bin/sleep";
    }));
    EXPECT_EQ(sockets(child.pid()), std::vector<std::string>{});

    // Killed, the client can give nothing back; with no copy of its connection
    // left, the helper sees it close and releases at once, not by the watchdog.
    client.process().signal(SIGKILL);
    client.process().wait();
    ASSERT_TRUE(eventually([&] { return world.gaveBack(HelperLines::released(ReleaseReason::appClosed)); }, 20s))
        << world.log();
    EXPECT_FALSE(contains(world.log(), HelperLines::released(ReleaseReason::watchdog))) << world.log();
}

}  // namespace
