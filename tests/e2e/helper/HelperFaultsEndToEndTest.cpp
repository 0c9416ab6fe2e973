// The helper under faults, each on a private simulated machine with real
// processes: failing writes at a release, a clock set back, signals, a helper
// that dies, a fuse still hot when its hold ends, clients that are not what
// they seem, connections that hog it and lists too long to serve.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "Quellis/support/IsoDate.h"
#include "tests/e2e/helper/HelperCommands.h"
#include "tests/e2e/helper/MovableClocks.h"
#include "tests/e2e/support/HelperWorld.h"
#include "tests/support/ProgramForAnyUser.h"
#include "vek_helper/HelperLines.h"

namespace {

using namespace e2e;
using namespace vek;

const std::filesystem::path& tracedLauncher = programs::tracedLauncher;
const std::filesystem::path& injectedLibrary = programs::injectedLibrary;

// No process that is not a zombie is left in the session.
bool sessionEnded(pid_t session) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const auto end = line.rfind(')');
        if (end == std::string::npos) continue;
        // After the name: state, parent, process group, session.
        std::istringstream fields(line.substr(end + 2));
        char state = 0;
        long parent = 0, group = 0, sid = 0;
        if (!(fields >> state >> parent >> group >> sid)) continue;
        if (sid == session && state != 'Z') return false;
    }
    return true;
}

// Gone, or a zombie that nobody has reaped yet.
bool ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const auto end = line.rfind(')');
    return end != std::string::npos && line.size() > end + 2 && line[end + 2] == 'Z';
}

// The SMC calls the process made so far, as the machine counts them; -1 when it cannot tell.
long long smcCalls(HelperWorld& world, pid_t pid) {
    const Result calls = world.ctl({"calls"});
    if (calls.status != 0) return -1;
    const Json list = Json::parse(calls.output, nullptr, false);
    if (!list.is_array()) return -1;
    for (const Json& entry : list) {
        if (entry.is_object() && entry.value("pid", -1) == pid) return entry.value("smc", -1LL);
    }
    return 0;
}

// Once the process has called the SMC again after the last time this looked.
bool calledAgain(HelperWorld& world, pid_t pid, long long& seen) {
    return eventually(
        [&] {
            const long long now = smcCalls(world, pid);
            if (now <= seen) return false;
            seen = now;
            return true;
        },
        5s);
}

TEST(HelperFaults, ReleaseWriteThatFailsIsRetriedUntilTheFanIsAutomatic) {
    HelperWorld world;
    world.startHelper();
    Client client = world.client();
    ASSERT_EQ(client.call(holdBoth), "apply ok");
    ASSERT_EQ(world.ctl({"fail", "F0Md", "0x85"}).status, 0);

    client.close();  // the last client goes: every fan is given back
    ASSERT_TRUE(eventually([&] { return contains(world.log(), HelperLines::released(ReleaseReason::appClosed)); }));
    EXPECT_FALSE(world.manual(1));
    EXPECT_TRUE(world.manual(0)) << "the machine refuses the write";
    EXPECT_TRUE(contains(world.log(), HelperLines::releaseFailed(0, "SMC 0x85")));

    // Nothing but the ticks' retries calls the SMC now. Two of them later it
    // still refuses; then it takes the write again.
    long long seen = smcCalls(world, world.helper().pid());
    ASSERT_GE(seen, 0);
    for (int retry = 0; retry < 2; ++retry) ASSERT_TRUE(calledAgain(world, world.helper().pid(), seen)) << retry;
    EXPECT_TRUE(world.manual(0));
    ASSERT_EQ(world.ctl({"fail", "F0Md", "off"}).status, 0);
    EXPECT_TRUE(eventually([&] { return !world.manual(0); }, 5s)) << world.log();
    const std::string log = world.log();
    EXPECT_EQ(log.find(HelperLines::releaseFailed(0, "SMC 0x85")), log.rfind(HelperLines::releaseFailed(0, "SMC 0x85")))
        << "logged once:\n"
        << log;
}

TEST(HelperFaults, ClockSetBackWhileTheClientIsFrozenStillReleasesTenSecondsOn) {
    HelperWorld world;
    const auto shift = startWithMovableClocks(world);
    Client client = world.client();
    ASSERT_EQ(client.call(holdBoth), "apply ok");

    client.process().signal(SIGSTOP);  // the application hangs, its connection stays open
    // Someone sets the clock back an hour, and 11 s pass: the next tick sees the silence.
    shiftClocks(shift, -3600, 11);
    EXPECT_TRUE(eventually([&] { return world.gaveBack(HelperLines::released(ReleaseReason::watchdog)); }, 5s))
        << world.log();
    const std::string log = world.log();
    // The line's time stamp shows the clock the helper saw: an hour back.
    const auto line = log.find(HelperLines::released(ReleaseReason::watchdog));
    ASSERT_NE(line, std::string::npos);
    ASSERT_GE(line, 21u);
    const auto stamped = IsoDate::parse(log.substr(line - 21, 20));
    ASSERT_TRUE(stamped) << log;
    EXPECT_LT(*stamped, std::chrono::system_clock::now() - std::chrono::minutes(50)) << log;
    client.process().signal(SIGCONT);
}

TEST(HelperFaults, HangUpAndUserSignalsReleaseAndEndTheHelper) {
    for (const int signal : {SIGHUP, SIGUSR1, SIGUSR2, SIGQUIT}) {
        HelperWorld world;
        Process& helper = world.startHelper();
        Client client = world.client();
        ASSERT_EQ(client.call(holdBoth), "apply ok");
        helper.signal(signal);
        EXPECT_EQ(helper.wait(5s), 0) << signal;
        EXPECT_FALSE(world.manual(0)) << signal;
        EXPECT_FALSE(world.manual(1)) << signal;
        EXPECT_TRUE(contains(world.log(), HelperLines::released(ReleaseReason::shutdown))) << signal;
    }
}

TEST(HelperFaults, LogPipeWhoseReaderLeftDoesNotEndTheHelper) {
    HelperWorld world;
    // Standard error into a pipe that nobody reads any more.
    Process& helper = world.startHelper(helperProgram, {{}, std::nullopt, {}, true, true});
    helper.closeOutput();
    Client client = world.client();
    ASSERT_EQ(client.call(holdBoth), "apply ok");
    client.close();  // a release, and its log line into the broken pipe
    ASSERT_TRUE(eventually([&] { return !world.manual(0); }, 5s));
    EXPECT_TRUE(helper.running());
    EXPECT_EQ(world.client().call("hello"), "hello 2");

    Client again = world.client();
    ASSERT_EQ(again.call(holdBoth), "apply ok");
    helper.signal(SIGTERM);
    EXPECT_EQ(helper.wait(5s), 0);
    EXPECT_FALSE(world.manual(0));
    EXPECT_FALSE(world.manual(1));
}

TEST(HelperFaults, SupervisorStartsAKilledHelperAgainAndUninstallStopsBoth) {
    HelperWorld world;
    const Result installed = world.install();
    ASSERT_EQ(installed.status, 0) << installed.output;
    const auto supervisor = world.recordedPid("dev.morvane.fancontrol.helper.supervisor.pid");
    const auto first = world.recordedPid("dev.morvane.fancontrol.helper.pid");
    ASSERT_TRUE(supervisor && first);
    struct stat owner {};
    ASSERT_EQ(::stat(("/proc/" + std::to_string(*supervisor)).c_str(), &owner), 0);
    EXPECT_EQ(owner.st_uid, 0u) << "the supervisor runs as root";

    {
        Client client = world.client();
        ASSERT_EQ(client.call(holdBoth), "apply ok");
        ASSERT_EQ(::kill(*first, SIGKILL), 0);  // nothing of it can give the fans back
        // The supervisor starts it again, at most 10 s after its first start; the new helper releases at its start.
        EXPECT_TRUE(eventually([&] { return !world.manual(0) && !world.manual(1); }, 12s)) << world.log();
    }
    const auto second = world.recordedPid("dev.morvane.fancontrol.helper.pid");
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *first);
    Client client = world.client();
    EXPECT_EQ(client.call(holdBoth), "apply ok") << "the new helper serves";
    client.close();

    const Result removed = world.install({"--uninstall"});
    ASSERT_EQ(removed.status, 0) << removed.output;
    EXPECT_TRUE(ended(*supervisor));
    EXPECT_TRUE(ended(*second));
    // Nothing is left of the supervisor's session that could start the helper again.
    EXPECT_TRUE(eventually([&] { return sessionEnded(*supervisor); }, 5s));
    EXPECT_TRUE(world.client().call("hello").starts_with("error"));
    EXPECT_FALSE(std::filesystem::exists(world.helperSocket()));
}

TEST(HelperFaults, FirstApplyAfterTheFuseHoldTripsAgainWhileStillHot) {
    HelperWorld world;
    const auto shift = startWithMovableClocks(world);
    Client client = world.client();
    ASSERT_EQ(client.call(holdBoth), "apply ok");
    ASSERT_EQ(world.ctl({"temp", "Tp01", "105"}).status, 0);
    ASSERT_TRUE(eventually([&] { return !world.manual(0); }, 5s));
    ASSERT_EQ(client.call(holdBoth), "apply fuse:105");

    // The hold's 120 s pass at once on the helper's monotonic clock; the machine is still at 105 °C.
    shiftClocks(shift, 121, 121);
    EXPECT_EQ(client.call(holdBoth), "apply fuse:105");
    EXPECT_FALSE(world.manual(0));
    EXPECT_FALSE(world.manual(1));
    const auto status = client.status();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->contains("fuseUntil")) << "a new hold began";
}

TEST(HelperFaults, InjectedTracedAndDumpableClientsAreRefusedThePlainSignedOneServed) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a preloaded library cannot come before the AddressSanitizer runtime";
#endif
    HelperWorld world;
    // Clients of another user than root, so that /proc tells dumpable from not.
    std::filesystem::permissions(world.root(), std::filesystem::perms(0755));
    world.startHelper();
    const uid_t nobody = 65534;
    // Copies that another user can start wherever the build lies.
    const testsupport::ProgramForAnyUser client(signedClient);
    const testsupport::ProgramForAnyUser launcher(tracedLauncher);

    Client plain = world.client(client.path(), {{}, {}, nobody});
    EXPECT_EQ(plain.call("hello"), "hello 2");
    ASSERT_EQ(plain.call(R"(apply [{"fan":0,"rpm":2000}])"), "apply ok");

    // The caller's own library, from a folder that is no system folder.
    const auto library = world.root() / "injected.so";
    std::filesystem::copy_file(injectedLibrary, library);
    std::filesystem::permissions(library, std::filesystem::perms(0755));
    struct Case {
        const char* name;
        std::filesystem::path program;
        Client::Options options;
    };
    const Case cases[] = {
        {"injected, as root", client.path(), {{}, {{"LD_PRELOAD", library.string()}}, std::nullopt}},
        {"injected", client.path(), {{}, {{"LD_PRELOAD", library.string()}}, nobody}},
        {"traced", launcher.path(), {{client.path().string()}, {}, nobody}},
        {"dumpable", client.path(), {{"--stay-dumpable"}, {}, nobody}},
    };
    for (const Case& c : cases) {
        Client refused = world.client(c.program, c.options);
        EXPECT_TRUE(refused.call(holdBoth).starts_with("error")) << c.name;
        ASSERT_TRUE(plain.status()) << c.name;  // the application's heartbeat meanwhile
    }
    EXPECT_TRUE(world.manual(0));
    EXPECT_FALSE(world.manual(1)) << "no refused client's targets were applied";
    std::ifstream clientErrors(world.root() / "client.log");
    const std::string errors((std::istreambuf_iterator<char>(clientErrors)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(contains(errors, "injected library loaded")) << "the library did run in the refused clients";
}

TEST(HelperFaults, ConnectionsPastTheCapAndHalfFramesAreClosed) {
    HelperWorld world;
    const auto shift = startWithMovableClocks(world);
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 8; ++i) {
        clients.push_back(std::make_unique<Client>(signedClient, world.root()));
        ASSERT_EQ(clients.back()->call("hello"), "hello 2") << i;
    }
    EXPECT_TRUE(world.client().call("hello").starts_with("error")) << "the ninth connection";
    clients.pop_back();
    EXPECT_TRUE(eventually([&] { return world.client().call("hello") == "hello 2"; }, 5s)) << "room again";

    // Half a frame on a signed connection of its own: closed once 10 s have
    // passed. The fans held meanwhile show the helper's ticks; the helper's
    // clocks run on from where the test puts them, so the check that the half
    // frame is still open leaves five seconds of real time as a margin. The
    // watchdog is fed as the application feeds it, however long the test takes.
    Client& client = *clients.front();
    ASSERT_EQ(client.call(holdBoth), "apply ok");
    ASSERT_TRUE(client.status());
    const StatusCalls application(*clients[1]);
    ASSERT_EQ(client.call("half"), "half sent");
    shiftClocks(shift, 5, 5);
    ASSERT_TRUE(ticked(world)) << world.log();
    EXPECT_EQ(client.call("halfstate"), "half open") << "5 s after the half frame";
    shiftClocks(shift, 10, 10);
    EXPECT_TRUE(eventually([&] { return client.call("halfstate") == "half closed"; }, 5s));
    EXPECT_EQ(client.call("hello"), "hello 2") << "the client's own connection stays";
    EXPECT_TRUE(world.manual(0)) << world.log();
}

TEST(HelperFaults, ListLongerThanFourTargetsPerFanIsBad) {
    HelperWorld world;
    world.startHelper();
    Client client = world.client();
    auto list = [](int length) {
        std::string targets = "[";
        for (int i = 0; i < length; ++i)
            targets += (i ? "," : "") + std::string(R"({"fan":)") + std::to_string(i % 2) + R"(,"rpm":2400})";
        return "apply " + targets + "]";
    };
    EXPECT_EQ(client.call(list(3000)), "apply bad");
    EXPECT_EQ(client.call(list(9)), "apply bad");
    EXPECT_FALSE(world.manual(0));
    EXPECT_EQ(client.call(list(8)), "apply ok");
    EXPECT_TRUE(world.manual(0));
    EXPECT_TRUE(world.manual(1));
}

}  // namespace
