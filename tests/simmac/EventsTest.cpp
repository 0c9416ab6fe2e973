// The event-stream clients against a real `simmac serve`: power source changes,
// running applications, and sleep that waits for every system-power client.

#include <gtest/gtest.h>

#include <poll.h>

#include <cstdlib>
#include <functional>

#include "SimmacProcess.h"
#include "platform/json/Json.h"
#include "platform/power/PowerSources.h"
#include "platform/power/SystemPower.h"
#include "platform/workspace/Workspace.h"
#include "tests/support/TimeLimits.h"

namespace {

using namespace simmac::test;

// Reads every watched client as its input arrives, until a condition holds.
class Pump {
public:
    // read is called when poll reports activity on fd; it returns false once that client's stream
    // has ended.
    void watch(int fd, std::function<bool()> read) { clients_.push_back({fd, std::move(read), true}); }

    // Returns true as soon as done holds and false when the stretched limit passes first; done is
    // tested before each wait, so a condition already true returns at once without polling.
    bool until(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
        const auto deadline = std::chrono::steady_clock::now() + testsupport::stretched(limit);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::vector<pollfd> fds;
            // A closed client's entry gets fd -1, which poll ignores, so the entries keep the
            // order of clients_ and index i still names the same client.
            for (const auto& client : clients_) fds.push_back({client.open ? client.fd : -1, POLLIN, 0});
            ::poll(fds.data(), fds.size(), 20);
            for (std::size_t i = 0; i < fds.size(); ++i) {
                // A client whose stream ended is not watched again.
                if (fds[i].revents != 0 && !clients_[i].read()) clients_[i].open = false;
            }
        }
        return true;
    }

    // Runs `simmac ctl` in the background and keeps reading until it ends.
    CtlResult ctlWhilePumping(const std::filesystem::path& root, const std::vector<std::string>& command) {
        // ctl's own --timeout is the stretched 20 seconds, cut to whole seconds.
        const auto limit = std::chrono::duration_cast<std::chrono::seconds>(testsupport::stretched(20s)).count();
        std::vector<std::string> args{"ctl", "--root", root.string(), "--timeout", std::to_string(limit)};
        args.insert(args.end(), command.begin(), command.end());
        testsupport::ChildProcess::Options how;
        how.standardOutput = root / "pumped.out";
        how.standardError = root / "pumped.err";
        // The files are appended to; each run reads only its own output.
        std::filesystem::remove(how.standardOutput);
        std::filesystem::remove(how.standardError);
        std::optional<int> status;
        {
            // ctl runs as a child so this thread keeps reading the clients while ctl waits; in the
            // sleep test the clients allow from inside their read callbacks, so a blocking ctl
            // would get no answers.
            testsupport::ChildProcess ctl(testsupport::programs::simmac, args, how);
            // wait(0ms) checks for an exit without blocking and stores the status once the child
            // has ended.
            until([&] { return (status = ctl.wait(0ms)).has_value(); }, 30s);
        }
        // The status is -1 when ctl did not end within the pumping limit; the output files are
        // read after the child object has gone out of scope.
        return {status.value_or(-1), fileText(how.standardOutput), fileText(how.standardError)};
    }

private:
    struct Client {
        int fd;
        std::function<bool()> read;
        bool open = true;
    };
    std::vector<Client> clients_;
};

// Each test starts its own simmac serve on a temporary root; serve_ is optional so start can pick
// the machine and options first.
class Events : public ::testing::Test {
protected:
    void start(const std::string& machine, std::vector<std::string> options = {}) {
        // The machine and a manual clock go first, ahead of the test's own options.
        options.insert(options.begin(), {"--machine", machine, "--clock", "manual"});
        serve_.emplace(root_.path(), options);
        // SIMMAC_ROOT is set only once the server is ready; on failure ASSERT_TRUE returns from
        // start and leaves it unset.
        ASSERT_TRUE(serve_->ready()) << serve_->log();
        ::setenv("SIMMAC_ROOT", root_.path().c_str(), 1);
    }

    TempRoot root_;
    std::optional<SimmacServe> serve_;
};

TEST_F(Events, PowerSourceChangesAreNotified) {
    start("two-fan-laptop");
    EXPECT_EQ(power::providingPowerSourceType(), "AC Power");
    std::vector<bool> changes;
    // The callback hears only changes: the state at creation is read through onBattery, and
    // changes stays empty.
    auto notifications = power::PowerSourceNotifications::create([&](bool onBattery) { changes.push_back(onBattery); });
    ASSERT_TRUE(notifications);
    EXPECT_FALSE(notifications->onBattery());
    EXPECT_TRUE(changes.empty()) << "the current state is no change";

    Pump pump;
    // The pump reads the notification stream until the switch to battery has been delivered.
    pump.watch(notifications->fd(), [&] { return notifications->readAvailable(); });
    EXPECT_EQ(ctl(root_.path(), {"power", "battery"}).status, 0);
    ASSERT_TRUE(pump.until([&] { return !changes.empty(); }));
    EXPECT_EQ(changes, std::vector<bool>{true});
    EXPECT_TRUE(notifications->onBattery());
    EXPECT_EQ(power::providingPowerSourceType(), "Battery Power");

    // Once the server stops the stream ends and readAvailable returns false; the result of until
    // is ignored and open is checked instead, and the platform queries then find no machine.
    ASSERT_EQ(serve_->terminate(), 0);
    bool open = true;
    pump.until([&] { return !(open = notifications->readAvailable()); }, 5s);
    EXPECT_FALSE(open) << "the stream ends with the machine";
    EXPECT_EQ(power::providingPowerSourceType(), std::nullopt);
    EXPECT_FALSE(power::SystemPowerClient::registerForSystemPower([](std::uint32_t, std::intptr_t) {}));
    EXPECT_EQ(workspace::runningApplications(), std::nullopt);
}

TEST_F(Events, ApplicationsLaunchAndTerminate) {
    start("two-fan-laptop");
    // The two-fan-laptop machine starts with two running applications, as the checks below expect.
    const auto running = workspace::runningApplications();
    ASSERT_TRUE(running);
    ASSERT_EQ(running->size(), 2u);
    EXPECT_EQ((*running)[0].bundleIdentifier, "com.apple.Safari");
    EXPECT_EQ((*running)[1].localizedName, "Mail");

    std::vector<workspace::RunningApplication> launched, terminated;
    auto notifications = workspace::WorkspaceNotifications::create({[&](const auto& app) { launched.push_back(app); },
                                                                    [&](const auto& app) { terminated.push_back(app); },
                                                                    {},
                                                                    {},
                                                                    {}});
    ASSERT_TRUE(notifications);
    // A new client's running list starts as the one the query returned.
    EXPECT_EQ(notifications->running(), *running);
    Pump pump;
    pump.watch(notifications->fd(), [&] { return notifications->readAvailable(); });

    // A second instance of a running application is its own launch.
    EXPECT_EQ(ctl(root_.path(), {"launch", "com.apple.Terminal", "Terminal"}).status, 0);
    EXPECT_EQ(ctl(root_.path(), {"launch", "com.apple.Terminal", "Terminal"}).status, 0);
    ASSERT_TRUE(pump.until([&] { return launched.size() == 2; }));
    // Two launches of one bundle get distinct process ids, and the client's list grows from 2 to
    // 4.
    EXPECT_NE(launched[0].processIdentifier, launched[1].processIdentifier);
    EXPECT_EQ(notifications->running().size(), 4u);

    const auto quit = ctl(root_.path(), {"quit", "com.apple.Terminal"});
    // One quit ends both instances, which terminate in the order they launched, leaving the
    // starting list.
    EXPECT_EQ(quit.out, "quit com.apple.Terminal (2 instances)\n");
    ASSERT_TRUE(pump.until([&] { return terminated.size() == 2; }));
    EXPECT_EQ(terminated, launched);
    EXPECT_EQ(notifications->running(), *running);
}

TEST_F(Events, MalformedEventsAreReportedOnceAndTheClientsGoOn) {
    start("two-fan-laptop");
    std::vector<std::string> reported;
    const auto report = [&](const std::string& description) { reported.push_back(description); };
    std::vector<bool> powerChanges;
    std::vector<std::uint32_t> systemMessages;
    std::vector<workspace::RunningApplication> launched;
    // All three clients share the same report callback, so the count below shows each malformed
    // line was reported once across all of them.
    auto source =
        power::PowerSourceNotifications::create([&](bool battery) { powerChanges.push_back(battery); }, report);
    auto system = power::SystemPowerClient::registerForSystemPower(
        [&](std::uint32_t message, std::intptr_t) { systemMessages.push_back(message); }, report);
    workspace::WorkspaceNotifications::Callbacks callbacks;
    callbacks.didLaunch = [&](const auto& app) { launched.push_back(app); };
    callbacks.malformed = report;
    auto apps = workspace::WorkspaceNotifications::create(callbacks);
    ASSERT_TRUE(source && system && apps);
    Pump pump;
    pump.watch(source->fd(), [&] { return source->readAvailable(); });
    pump.watch(system->fd(), [&] { return system->readAvailable(); });
    pump.watch(apps->fd(), [&] { return apps->readAvailable(); });

    // Each line breaks the shape its topic expects, for example a number where a string is
    // expected, a string id, an object instead of a list, or text that is not JSON.
    const struct {
        std::string topic, line;
    } malformed[] = {
        {"system", R"({"event": 5})"},
        {"system", R"({"event": "system", "message": "sleep", "id": 1})"},
        {"system", R"({"event": "system", "message": 3758096992, "id": "one"})"},
        {"power", R"({"event": "power", "source": 1})"},
        {"power", "not json"},
        {"workspace", R"({"event": ["launched"]})"},
        {"workspace", R"({"event": "launched", "application": {"bundleId": "x", "name": "X"}})"},
        {"workspace", R"({"event": "applications", "applications": {}})"},
    };
    for (const auto& event : malformed) {
        const auto sent = ctl(root_.path(), {"event", event.topic, event.line});
        ASSERT_EQ(sent.status, 0) << sent.err;
        // The count before this line, so the wait ends only on a new report, and the newest report
        // must end with the raw line.
        const std::size_t before = reported.size();
        ASSERT_TRUE(pump.until([&] { return reported.size() > before; })) << event.line;
        EXPECT_TRUE(reported.back().ends_with(event.line)) << reported.back();
    }
    // Eight lines, eight reports: none reported twice and none missed.
    EXPECT_EQ(reported.size(), std::size(malformed)) << "once each";
    EXPECT_TRUE(powerChanges.empty());
    EXPECT_TRUE(systemMessages.empty());
    EXPECT_TRUE(launched.empty());
    // The malformed applications list did not replace the two running applications.
    EXPECT_EQ(apps->running().size(), 2u) << "a malformed list changes nothing";

    // Every client still follows the machine.
    EXPECT_EQ(ctl(root_.path(), {"power", "battery"}).status, 0);
    EXPECT_EQ(ctl(root_.path(), {"launch", "com.apple.Terminal", "Terminal"}).status, 0);
    ASSERT_TRUE(pump.until([&] { return !powerChanges.empty() && !launched.empty(); }));
    EXPECT_EQ(powerChanges, std::vector<bool>{true});
    EXPECT_EQ(launched[0].bundleIdentifier, "com.apple.Terminal");
}

TEST_F(Events, RawEventsNeedATopicAndOneLine) {
    start("two-fan-laptop");
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"event", "system"}, {"event", "disk", "{}"}, {"event", "power", "{}\n{}"}}) {
        const auto sent = ctl(root_.path(), command);
        EXPECT_NE(sent.status, 0);
        EXPECT_NE(sent.err.find("usage: simmac ctl event"), std::string::npos) << sent.err;
    }
}

TEST_F(Events, SleepWaitsForEverySystemPowerClient) {
    // Long enough that a busy machine still answers in time; only the silent client waits it out.
    const long long sleepSeconds = std::chrono::ceil<std::chrono::seconds>(testsupport::stretched(3s)).count();
    start("two-fan-laptop", {"--sleep-timeout", std::to_string(sleepSeconds)});
    std::vector<std::uint32_t> heardByA, heardByB;
    // b allows the will-sleep message only while this is true; clearing it makes b the client that
    // never answers.
    bool bAnswersWillSleep = true;
    std::optional<power::SystemPowerClient> a, b;
    // a always allows both the can-sleep and the will-sleep message.
    a = power::SystemPowerClient::registerForSystemPower([&](std::uint32_t message, std::intptr_t argument) {
        heardByA.push_back(message);
        if (message == power::messageCanSystemSleep || message == power::messageSystemWillSleep)
            a->allowPowerChange(argument);
    });
    b = power::SystemPowerClient::registerForSystemPower([&](std::uint32_t message, std::intptr_t argument) {
        heardByB.push_back(message);
        if (message == power::messageCanSystemSleep ||
            (message == power::messageSystemWillSleep && bAnswersWillSleep)) {
            b->allowPowerChange(argument);
        }
    });
    ASSERT_TRUE(a && b);
    int willSleep = 0, didWake = 0;
    auto desk = workspace::WorkspaceNotifications::create({{}, {}, [&] { ++willSleep; }, [&] { ++didWake; }, {}});
    ASSERT_TRUE(desk);

    Pump pump;
    pump.watch(a->fd(), [&] { return a->readAvailable(); });
    // b is reset near the end; its read then returns false, so the pump stops watching it.
    pump.watch(b->fd(), [&] { return b && b->readAvailable(); });
    pump.watch(desk->fd(), [&] { return desk->readAvailable(); });

    // Sleep goes through the pump so both clients' callbacks run and allow while ctl waits.
    const auto asleep = pump.ctlWhilePumping(root_.path(), {"sleep"});
    EXPECT_EQ(asleep.status, 0) << asleep.err;
    EXPECT_EQ(asleep.out, "asleep: 2 of 2 system-power clients allowed\n");
    EXPECT_EQ(heardByA, (std::vector<std::uint32_t>{power::messageCanSystemSleep, power::messageSystemWillSleep}));
    EXPECT_EQ(heardByB, heardByA);
    EXPECT_EQ(willSleep, 1);
    EXPECT_TRUE(Json::parse(ctl(root_.path(), {"state"}).out)["sleeping"].get<bool>());
    // A second sleep while asleep fails with a message on stderr.
    EXPECT_EQ(ctl(root_.path(), {"sleep"}).err, "simmac ctl: already asleep\n");

    EXPECT_EQ(ctl(root_.path(), {"wake"}).out, "awake\n");
    // After wake, a hears two more messages, will-power-on then has-powered-on, and the workspace
    // client's didWake runs once.
    ASSERT_TRUE(pump.until([&] { return heardByA.size() == 4 && didWake == 1; }));
    EXPECT_EQ(heardByA[2], power::messageSystemWillPowerOn);
    EXPECT_EQ(heardByA[3], power::messageSystemHasPoweredOn);

    // A client that never allows holds the sleep up only until the timeout.
    bAnswersWillSleep = false;
    const auto late = pump.ctlWhilePumping(root_.path(), {"sleep"});
    EXPECT_EQ(late.status, 0) << late.err;
    // With sleepSeconds at 3 the output ends with "did not answer within 3000 ms".
    EXPECT_EQ(late.out, "asleep: 1 of 2 system-power clients allowed, 1 did not answer within " +
                            std::to_string(sleepSeconds * 1000) + " ms\n");

    // One that goes away no longer counts.
    EXPECT_EQ(ctl(root_.path(), {"wake"}).status, 0);
    // b goes away, so the next sleep counts only a.
    b.reset();
    const auto alone = pump.ctlWhilePumping(root_.path(), {"sleep"});
    EXPECT_EQ(alone.out, "asleep: 1 of 1 system-power clients allowed\n");
}

}  // namespace
