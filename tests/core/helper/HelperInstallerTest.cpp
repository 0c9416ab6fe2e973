// The installer's run: what it hands the administrator runner, what it
// publishes and records, and what it refuses.

#include <QThread>
#include <cstdlib>
#include <fstream>
#include <latch>

#include "MorvaneFanControl/core/helper/InstallerCommand.h"
#include "tests/core/MainLoop.h"
#include "tests/core/helper/HelperClientFixture.h"

namespace morvane::helpertest {
namespace {

using morvane::InstallerCommand::appleScript;
using morvane::InstallerCommand::commandLine;

class HelperInstallerTest : public HelperClientTest {};

// Runs the main loop until the condition holds (at most 10 s).
bool spin(const std::function<bool()>& done) { return spinUntil(done); }

// Runs the client's run and waits for its completion.
bool finish(HelperClient& client, std::vector<std::string> arguments) {
    // Set only by the completion callback. If spin times out, the EXPECT has already failed and
    // false is returned.
    std::optional<bool> outcome;
    client.run(std::move(arguments), [&](bool ok) { outcome = ok; });
    EXPECT_TRUE(spin([&] { return outcome.has_value(); }));
    return outcome.value_or(false);
}

// Without a script, run completes synchronously with false, before any drain, and fails the state
// without calling the runner.
TEST_F(HelperInstallerTest, MissingScriptFailsWithoutInstallingOrRecording) {
    script.reset();
    bool ran = false;
    runner = [&](std::string_view) {
        ran = true;
        return admin::Result{true, ""};
    };
    make();
    std::vector<bool> installing;
    // Records installing at each change, so a single false shows installing never turned on.
    QObject::connect(client.get(), &HelperClient::changed, [&] { installing.push_back(client->installing()); });
    std::optional<bool> outcome;
    client->run({}, [&](bool ok) { outcome = ok; });
    EXPECT_EQ(outcome, false);
    EXPECT_EQ(client->state(), State::failed("The helper installer is missing. Please reinstall Morvane Fan Control."));
    drain();
    EXPECT_FALSE(ran);
    EXPECT_EQ(installing, std::vector<bool>{false});
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(delayed.empty());
}

// The runner blocks on a latch while the main thread checks the client. started.wait makes sure
// the runner has begun before those checks.
TEST_F(HelperInstallerTest, RunsTheScriptOnAWorkerAndChecksOneSecondLater) {
    std::latch started(1), release(1);
    std::string source;
    runner = [&](std::string_view given) {
        source = given;
        started.count_down();
        release.wait();
        return admin::Result{true, "install-helper: running"};
    };
    ready();
    std::optional<bool> outcome;
    client->run({}, [&](bool ok) {
        // The completion is delivered on the main thread even though the runner ran elsewhere.
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        outcome = ok;
    });
    started.wait();
    // The main thread is free while the script runs; the connection is let go.
    EXPECT_TRUE(client->installing());
    EXPECT_TRUE(connections[0]->invalidated);
    EXPECT_EQ(source, appleScript(commandLine(*script, {}), L10n::text("helper.passwordPrompt")));
    release.count_down();
    ASSERT_TRUE(spin([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome, true);
    EXPECT_FALSE(client->installing());
    // A success leaves the error as it was; the re-check tells the outcome.
    EXPECT_EQ(client->lastError(), std::nullopt);
    // A success schedules one recheck; running it opens a new connection, since the old one was
    // invalidated.
    ASSERT_EQ(delayed.size(), 1u);
    runDelayed();
    ASSERT_EQ(connections.size(), 2u);
    connections[1]->answer(FanHelperProtocol::helloSelector, "2");
    drain();
    EXPECT_EQ(client->state(), State::ready());
}

// Every run records helper_install with ok and uninstall. A failure also records helper_error and
// sets lastError, unless its message is "User canceled. (-128)" or empty. Case 3 sets the error to
// "old" again, which is still an announcement.
TEST_F(HelperInstallerTest, OutcomesPublishAndRecord) {
    struct Case {
        std::vector<std::string> arguments;
        admin::Result result;
        std::optional<std::string> lastError;  // starting from "old"
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {{}, {true, "out"}, "old", {"helper_install"}},
        {{},
         {false, "install-helper: must run as root (exit status 1)"},
         "install-helper: must run as root (exit status 1)",
         {"helper_error", "helper_install"}},
        {{"--uninstall"}, {false, "old"}, "old", {"helper_error", "helper_install"}},
        {{}, {false, "User canceled. (-128)"}, "old", {"helper_install"}},
        {{}, {false, ""}, "old", {"helper_install"}},
    };
    for (const auto& c : cases) {
        runner = [&](std::string_view) { return c.result; };
        // ready() makes a new client for each case, on a new connection.
        ready();
        // An apply reply leaves "old" as the last error.
        client->send({{0, 1.0}});
        last().answer(FanHelperProtocol::applySelector, "old");
        last().answer(FanHelperProtocol::statusSelector, "");
        drain();
        events.clear();
        delayed.clear();
        const int before = announcements;
        EXPECT_EQ(finish(*client, c.arguments), c.result.ok);
        EXPECT_FALSE(client->installing());
        EXPECT_EQ(client->lastError(), c.lastError) << c.result.message;
        EXPECT_EQ(eventTypes(), c.events) << c.result.message;
        // installing on and off, and the error set again even when equal.
        EXPECT_EQ(announcements - before, 2 + (c.events.size() == 2 ? 1 : 0)) << c.result.message;
        // Arguments are either empty or "--uninstall", so any argument means uninstall.
        const bool uninstall = !c.arguments.empty();
        if (c.events.size() == 2) {
            EXPECT_EQ(events[0].data,
                      Json({{"message", c.result.message}, {"phase", uninstall ? "uninstall" : "install"}}));
        }
        EXPECT_EQ(events.back().data, Json({{"ok", c.result.ok}, {"uninstall", uninstall}}));
        // The state waits for the re-check a second later.
        EXPECT_EQ(client->state(), State::ready());
        ASSERT_EQ(delayed.size(), 1u);
        // The recheck waits 1000 ms. Removing the file before it runs gives missing, which shows
        // the recheck reads the file.
        EXPECT_EQ(delayed[0].first, std::chrono::milliseconds(1000));
        setInstalled(false);
        runDelayed();
        EXPECT_EQ(client->state(), State::missing());
        setInstalled(true);
    }
}

// While install runs, a second run returns false at once and uninstall is refused too, so the
// runner runs once.
TEST_F(HelperInstallerTest, ASecondRunWhileOneIsUnderWayIsRefused) {
    std::latch release(1);
    int runs = 0;
    runner = [&](std::string_view) {
        ++runs;
        release.wait();
        return admin::Result{false, "failed"};
    };
    make();
    client->install();
    std::optional<bool> second;
    client->run({}, [&](bool ok) { second = ok; });
    client->uninstall();
    EXPECT_EQ(second, false);
    release.count_down();
    ASSERT_TRUE(spin([&] { return !client->installing(); }));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(eventTypes(), (std::vector<std::string>{"helper_error", "helper_install"}));
    EXPECT_EQ(delayed.size(), 1u);
}

// releaseAll is answered at once. The runner, on a worker thread, copies sent under the
// connection's mutex to see what went out before it.
TEST_F(HelperInstallerTest, UninstallGivesTheFansBackBeforeTheScriptRuns) {
    std::vector<std::string> sentBeforeScript;
    std::string source;
    ready();
    auto& connection = last();
    connection.answers[std::string(FanHelperProtocol::releaseAllSelector)] = std::nullopt;
    runner = [&](std::string_view given) {
        source = given;
        std::lock_guard lock(connection.mutex);
        sentBeforeScript = connection.sent;
        return admin::Result{true, ""};
    };
    client->uninstall();
    ASSERT_TRUE(spin([&] { return !client->installing(); }));
    EXPECT_EQ(sentBeforeScript.back(), FanHelperProtocol::releaseAllSelector);
    EXPECT_EQ(source, appleScript(commandLine(*script, {"--uninstall"}), L10n::text("helper.passwordPrompt")));
    EXPECT_EQ(events.back().data, Json({{"ok", true}, {"uninstall", true}}));
}

// With no installerScript hook the client finds the script itself, and a MORVANE_RESOURCES folder
// must not provide it.
TEST_F(HelperInstallerTest, TheEnvironmentCannotChooseTheScriptThatRunsAsRoot) {
    // A resource folder of someone else's, with an installer script of its own.
    const testsupport::TemporaryFolder planted{"planted-resources"};
    std::ofstream(planted.path() / "install-helper.sh") << "#!/bin/sh\nid\n";
    // Read while the tables are still found; they stay loaded.
    const std::string missing = L10n::text("helper.missingInstaller");
    const char* before = std::getenv("MORVANE_RESOURCES");
    const std::string saved = before ? before : "";
    ::setenv("MORVANE_RESOURCES", planted.path().c_str(), 1);
    std::vector<std::string> ran;
    runner = [&](std::string_view given) {
        ran.emplace_back(given);
        return admin::Result{true, ""};
    };
    auto chosen = options();
    chosen.installerScript = nullptr;  // what the shipped program uses
    client = std::make_unique<HelperClient>(std::move(chosen));
    client->install();
    spin([&] { return !client->installing(); });
    // Restores the earlier value or its absence, so later tests see the environment unchanged.
    if (before)
        ::setenv("MORVANE_RESOURCES", saved.c_str(), 1);
    else
        ::unsetenv("MORVANE_RESOURCES");

    // This test program has no bundle, so no script of its own either.
    EXPECT_TRUE(ran.empty()) << ran.front();
    EXPECT_EQ(client->state(), State::failed(missing));
}

}  // namespace
}  // namespace morvane::helpertest
