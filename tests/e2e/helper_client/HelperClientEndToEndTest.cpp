// The helper client against real processes: `simmac serve` on a machine root of
// the test's own, the installer script of the built bundle run through the
// administrator runner (directly: the tests run as root), and the helper it
// starts. The client's connection, timers and hops are the real ones.

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QScopeGuard>
#include <chrono>
#include <fstream>
#include <memory>

#include "MorvaneFanControl/core/helper/HelperClient.h"
#include "Quellis/l10n/L10n.h"
#include "tests/core/MainLoop.h"
#include "tests/e2e/support/HelperWorld.h"
#include "tests/support/Descriptors.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;
using State = HelperState;

// Runs the main loop until the condition holds; false when it did not within the time.
bool spin(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
    // A fixture-wide default of 20 s, twice the 10 s of e2e::eventually; every wait below that
    // names no time of its own gets this one.
    return spinUntil(done, timeout);
}

// Each test gets a fresh HelperWorld, a machine root of its own, and at most one client at a time,
// made by make; events collects what that client records.
class HelperClientEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // With the language fixed, states built from L10n::text in a test compare equal to the
        // ones the client builds.
        L10n::set("en");
        world = std::make_unique<e2e::HelperWorld>();
        // The installer script takes the machine from the environment it runs in.
        ::setenv("SIMMAC_ROOT", world->root().c_str(), 1);
    }
    void TearDown() override {
        // The client goes first, while the world and the helper it is connected to are still
        // there; the language is reset last.
        client.reset();
        world.reset();
        ::unsetenv("SIMMAC_ROOT");
        L10n::set(std::nullopt);
    }

    // The runner goes to the client unchanged as runAppleScript; the tests that pass one wrap
    // admin::runAppleScript to watch or alter the script's run.
    HelperClient& make(std::function<admin::Result(std::string_view)> runner = {}) {
        HelperClient::Options options;
        options.machineRoot = world->root();
        options.runAppleScript = std::move(runner);
        // This program is not in the bundle, so it names the bundle's script itself.
        options.installerScript = [] { return std::optional(e2e::installer); };
        // Every telemetry event is kept in the order it was recorded, for the tests to compare by
        // type and data.
        options.record = [this](TelemetryEvent event) { events.push_back(std::move(event)); };
        // Replaces any earlier client; the reference returned is the one held in client.
        client = std::make_unique<HelperClient>(std::move(options));
        return *client;
    }

    // Installs through the client and waits for the re-check after it.
    void installAndWaitForReady() {
        // install returns at once with installing() true; the wait then runs the main loop until
        // the script has run and the client's own re-check has found the helper ready.
        client->install();
        ASSERT_TRUE(client->installing());
        ASSERT_TRUE(spin([&] { return !client->installing() && client->state() == State::ready(); }))
            << client->state().description() << " " << client->lastError().value_or("") << "\n"
            << world->log();
    }

    std::filesystem::path installedHelper() const {
        return world->root() / "Library/PrivilegedHelperTools/dev.morvane.fancontrol.helper";
    }
    std::filesystem::path jobDescription() const {
        return world->root() / "Library/LaunchDaemons/dev.morvane.fancontrol.helper.plist";
    }
    pid_t helperProcess() const {
        pid_t pid = 0;
        // Reads the pid file of the running helper; pid stays 0 when the file is missing or
        // unreadable, which ASSERT_GT(helper, 1) rejects in the test that kills it.
        std::ifstream(world->root() / "var/run/dev.morvane.fancontrol.helper.pid") >> pid;
        return pid;
    }
    std::vector<std::string> eventTypes() const {
        // Only the types, in recorded order, so that whole sequences compare at once.
        std::vector<std::string> types;
        for (const auto& event : events) types.push_back(event.type);
        return types;
    }

    std::unique_ptr<e2e::HelperWorld> world;
    std::unique_ptr<HelperClient> client;
    std::vector<TelemetryEvent> events;
};

TEST_F(HelperClientEndToEnd, FreshMachineIsMissingAndInstallBringsReady) {
    // check on a root where nothing was installed yet.
    make().check();
    EXPECT_EQ(client->state(), State::missing());

    installAndWaitForReady();
    EXPECT_EQ(client->olderVersion(), std::nullopt);
    EXPECT_EQ(client->lastError(), std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(installedHelper()));
    EXPECT_TRUE(std::filesystem::exists(jobDescription()));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, "helper_install");
    EXPECT_EQ(events[0].data, Json({{"ok", true}, {"uninstall", false}}));

    // The helper answers with its version in the status too.
    client->heartbeat();
    // heartbeat asks for a status; status() stays empty until the answer has come in on the main
    // loop.
    ASSERT_TRUE(spin([&] { return client->status().has_value(); }));
    EXPECT_EQ(client->status()->version, "2");
}

TEST_F(HelperClientEndToEnd, SendMovesTheFansAndStatusShowsThemHeld) {
    make();
    installAndWaitForReady();
    const Json fan0 = world->fan(0), fan1 = world->fan(1);
    // The middle of each fan's range, rounded to whole rpm: a range of 1200 to 5779 gives 3489.5,
    // rounded to 3490, the value the machine's target is then compared with.
    const double middle0 = std::round((fan0.at("minimum").get<double>() + fan0.at("maximum").get<double>()) / 2);
    const double middle1 = std::round((fan1.at("minimum").get<double>() + fan1.at("maximum").get<double>()) / 2);

    client->send({{0, middle0}, {1, middle1}});
    ASSERT_TRUE(spin([&] { return client->status() && client->status()->manualFans.size() == 2; })) << world->log();
    EXPECT_EQ(client->status()->manualFans, (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(client->lastError(), std::nullopt);
    EXPECT_TRUE(world->manual(0));
    EXPECT_EQ(world->fan(0).at("target").get<double>(), middle0);
    EXPECT_EQ(world->fan(1).at("target").get<double>(), middle1);

    // One fan given back: the helper holds only the other.
    client->send({{0, std::nullopt}, {1, middle1}});
    // Giving fan 0 nullopt releases it; the wait ends once status lists fan 1 alone.
    ASSERT_TRUE(spin([&] { return client->status() && client->status()->manualFans == std::vector<std::int64_t>{1}; }));
    EXPECT_FALSE(world->manual(0));
    EXPECT_TRUE(world->manual(1));
}

TEST_F(HelperClientEndToEnd, AProgramStartedWhileConnectedHoldsNoSocketOfTheApplication) {
    make();
    installAndWaitForReady();
    // Both fans held, so the client's connection to the helper is open when the program starts.
    client->send({{0, 2400}, {1, 2600}});
    ASSERT_TRUE(spin([&] { return client->status() && client->status()->manualFans.size() == 2; })) << world->log();
    EXPECT_EQ(testsupport::inheritable(::getpid(), true), std::vector<std::string>{})
        << "every socket of this process closes on exec";

    // Started as the application starts programs (an opened link, a relaunch).
    qint64 pid = 0;
    // Started the way the application starts programs through QProcess; pid receives its process
    // id.
    ASSERT_TRUE(QProcess::startDetached("/usr/bin/sleep", {"60"}, QString(), &pid));
    // Kills the program however the test ends, a failing ASSERT included.
    const auto stop = qScopeGuard([pid] { ::kill(static_cast<pid_t>(pid), SIGKILL); });
    // Waits until the child has run sleep: until then /proc/<pid>/exe names this test program and
    // its descriptors are still the fork's.
    ASSERT_TRUE(e2e::eventually([&] {
        std::error_code error;
        return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error) == "/usr/bin/sleep";
    }));
    // The started program must hold no socket at all, not even one left open by mistake.
    EXPECT_EQ(testsupport::sockets(static_cast<pid_t>(pid)), std::vector<std::string>{});
}

TEST_F(HelperClientEndToEnd, KilledHelperFailsTheNextSendAndTheRecheckFindsItBack) {
    make();
    installAndWaitForReady();
    const pid_t helper = helperProcess();
    ASSERT_GT(helper, 1);
    ASSERT_EQ(::kill(helper, SIGKILL), 0);
    // A process that has died but not been reaped still answers kill(pid, 0), but its exe link no
    // longer resolves, so either test counts as gone.
    ASSERT_TRUE(e2e::eventually([&] {
        return ::kill(helper, 0) != 0 || !std::filesystem::exists("/proc/" + std::to_string(helper) + "/exe");
    }));

    // The send is what finds the helper gone; the state expected is the failure with the localized
    // not-responding text.
    client->send({{0, 2000.0}});
    const State notResponding = State::failed(L10n::text("helper.notResponding"));
    ASSERT_TRUE(spin([&] { return client->state() == notResponding; })) << client->state().description();
    // The events begin with the install's own and end with the error of the failed send.
    EXPECT_EQ(eventTypes().front(), "helper_install");
    EXPECT_EQ(events.back().type, "helper_error");

    // The helper comes back (as launchd would start it again); the re-check 5 s
    // after the failure finds it.
    const e2e::Result restarted = e2e::run(e2e::installer, {}, {{"SIMMAC_ROOT", world->root().string()}});
    ASSERT_EQ(restarted.status, 0) << restarted.output;
    // Nothing is called here: the client's own timer makes the re-check.
    ASSERT_TRUE(spin([&] { return client->state() == State::ready(); })) << client->state().description();
}

TEST_F(HelperClientEndToEnd, ReleaseAllAndWaitGivesUpOnASilentHelper) {
    make();
    installAndWaitForReady();
    const pid_t helper = helperProcess();
    // Stopped, the helper keeps its process and its socket but answers nothing, so the release
    // waits in vain.
    ASSERT_EQ(::kill(helper, SIGSTOP), 0);
    const bool answered = client->releaseAllAndWait();
    ::kill(helper, SIGCONT);
    EXPECT_FALSE(answered);
}

TEST_F(HelperClientEndToEnd, UninstallGivesTheFansBackBeforeTheScriptAndEndsMissing) {
    std::optional<bool> heldWhenScriptRan;
    // Notes whether either fan is still held at the moment the script runs, then runs it as usual.
    make([&](std::string_view source) {
        heldWhenScriptRan = world->manual(0) || world->manual(1);
        return admin::runAppleScript(source);
    });
    installAndWaitForReady();
    client->send({{0, 2000.0}, {1, 2000.0}});
    ASSERT_TRUE(spin([&] { return client->status() && client->status()->manualFans.size() == 2; }));
    ASSERT_TRUE(world->manual(0));
    // From here on only the uninstall's events are counted.
    events.clear();

    client->uninstall();
    ASSERT_TRUE(spin([&] { return !client->installing() && client->state() == State::missing(); }))
        << client->state().description() << " " << client->lastError().value_or("");
    // false, not nullopt: the script did run, and by then both fans had been given back.
    EXPECT_EQ(heldWhenScriptRan, false);
    EXPECT_FALSE(std::filesystem::exists(installedHelper()));
    EXPECT_FALSE(std::filesystem::exists(jobDescription()));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].data, Json({{"ok", true}, {"uninstall", true}}));
}

TEST_F(HelperClientEndToEnd, FailingScriptShowsItsMessage) {
    // The script refuses a machine root that others may write to.
    ::chmod(world->root().c_str(), 0777);
    make().check();
    client->install();
    ASSERT_TRUE(spin([&] { return !client->installing(); }));
    ASSERT_TRUE(client->lastError());
    EXPECT_NE(client->lastError()->find("install-helper: writable by others than root: " + world->root().string()),
              std::string::npos)
        << *client->lastError();
    // Besides the script's own message, the error names its exit status.
    EXPECT_NE(client->lastError()->find("exit status 1"), std::string::npos) << *client->lastError();
    // The error event comes before the failed install event, and repeats lastError with the phase
    // install.
    ASSERT_EQ(eventTypes(), (std::vector<std::string>{"helper_error", "helper_install"}));
    EXPECT_EQ(events[0].data, Json({{"message", *client->lastError()}, {"phase", "install"}}));
    EXPECT_EQ(events[1].data, Json({{"ok", false}, {"uninstall", false}}));
    ::chmod(world->root().c_str(), 0700);
}

TEST_F(HelperClientEndToEnd, CancelledAuthenticationChangesNothingButTheInstallEvent) {
    // An elevator whose dialog the user dismisses, as pkexec reports it.
    const auto dismissing = world->root() / "dismissing-elevator";
    std::ofstream(dismissing)
        << "#!/bin/sh\necho 'Error executing command as another user: Request dismissed' >&2\nexit 126\n";
    ::chmod(dismissing.c_str(), 0755);
    make([dismissing](std::string_view source) {
        return admin::runAppleScript(source, admin::Runner{dismissing, false});
    });
    client->check();
    ASSERT_EQ(client->state(), State::missing());

    int announcements = 0;
    // Counts every willChange the client signals from here on.
    QObject::connect(client.get(), &HelperClient::willChange, [&] { ++announcements; });
    client->install();
    ASSERT_TRUE(spin([&] { return !client->installing(); }));
    // installing on and off only.
    EXPECT_EQ(announcements, 2);
    // A dismissed dialog is no error: lastError stays empty although the install event says ok
    // false.
    EXPECT_EQ(client->lastError(), std::nullopt);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, "helper_install");
    EXPECT_EQ(events[0].data, Json({{"ok", false}, {"uninstall", false}}));
    EXPECT_FALSE(std::filesystem::exists(installedHelper()));
    // The re-check a second later still finds no helper.
    ASSERT_TRUE(spin([&] { return announcements > 2; }));
    EXPECT_EQ(client->state(), State::missing());
}

}  // namespace
}  // namespace morvane
