// The power and application watchers against a simulated Mac driven by
// `simmac ctl power`, `simmac ctl launch/quit` and raw `simmac ctl event` lines.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QtGlobal>
#include <cstdlib>
#include <optional>

#include "MainLoop.h"
#include "MorvaneFanControl/core/services/AppWatcher.h"
#include "MorvaneFanControl/core/services/PowerMonitor.h"
#include "MorvaneFanControl/core/services/SleepWakeObserver.h"
#include "tests/simmac/SimmacProcess.h"

namespace morvane {

namespace {

// A simulated Mac on a private root, which the platform clients find through
// SIMMAC_ROOT; stopped with the test.
class SimulatedMac {
public:
    // Members are built in declaration order, so root_ exists before serve_ is started on its
    // path. SIMMAC_ROOT is set only afterwards, so any client made after construction finds this
    // machine.
    explicit SimulatedMac(const std::string& machine) : serve_(root_.path(), {"--machine", machine}) {
        setenv("SIMMAC_ROOT", root_.path().c_str(), 1);
    }
    // The destructor body runs before the members are destroyed, so the variable is gone before
    // serve_ stops and root_ is removed. Any earlier value of SIMMAC_ROOT is not restored.
    ~SimulatedMac() { unsetenv("SIMMAC_ROOT"); }

    // Tests assert this before anything else, because every watcher and static query below goes to
    // the served machine.
    bool running() const { return serve_.ready(); }
    // Only the exit status is kept. 0 means the command was accepted, and a desktop refusing
    // "power battery" returns nonzero.
    int ctl(const std::vector<std::string>& command) const { return simmac::test::ctl(root_.path(), command).status; }

private:
    // Must stay declared before serve_ so the served machine never outlives its root.
    simmac::test::TempRoot root_;
    simmac::test::SimmacServe serve_;
};

// The monitor's callback fills seen only while spinUntil runs the main loop. The static
// onBattery() reads the machine directly and agrees with each report.
TEST(PowerMonitor, FollowsThePowerCord) {
    SimulatedMac mac("two-fan-laptop");
    ASSERT_TRUE(mac.running());
    EXPECT_FALSE(PowerMonitor::onBattery());  // a portable on mains power

    std::vector<bool> seen;
    // seen records every report in order, so after two switches it holds {true, false}.
    PowerMonitor monitor([&](bool onBattery) { seen.push_back(onBattery); });
    ASSERT_TRUE(monitor.watching());
    ASSERT_EQ(mac.ctl({"power", "battery"}), 0);
    ASSERT_TRUE(spinUntil([&] { return !seen.empty(); }));
    EXPECT_TRUE(seen.back());
    EXPECT_TRUE(PowerMonitor::onBattery());

    ASSERT_EQ(mac.ctl({"power", "mains"}), 0);
    // The size check keeps the earlier true report from satisfying the wait; only a second report
    // that reads false ends it.
    ASSERT_TRUE(spinUntil([&] { return seen.size() >= 2 && !seen.back(); }));
    EXPECT_FALSE(PowerMonitor::onBattery());
}

// The inner scope ends the desktop machine, including its unsetenv, before SIMMAC_ROOT is pointed
// at a folder where no machine is served.
TEST(PowerMonitor, NoBatteryOrNoMachineReadsAsMains) {
    {
        SimulatedMac desktop("one-fan-desktop");
        ASSERT_TRUE(desktop.running());
        EXPECT_FALSE(PowerMonitor::onBattery());
        // The desktop model has no battery to switch to, so the command fails rather than changing
        // the power source.
        EXPECT_NE(desktop.ctl({"power", "battery"}), 0);
    }
    QTemporaryDir empty;
    setenv("SIMMAC_ROOT", empty.path().toLocal8Bit().constData(), 1);
    // With no machine behind the root, the watchers fall back: mains, not watching, no
    // applications, and no callback ever runs.
    EXPECT_FALSE(PowerMonitor::onBattery());
    bool called = false;
    PowerMonitor silent([&](bool) { called = true; });
    EXPECT_FALSE(silent.watching());
    AppWatcher apps([&](const std::set<std::string>&) { called = true; });
    EXPECT_FALSE(apps.watching());
    EXPECT_TRUE(AppWatcher::running().empty());
    EXPECT_FALSE(called);
    // Set by hand above, so no SimulatedMac clears it; the temporary folder is removed later, at
    // scope end.
    unsetenv("SIMMAC_ROOT");
}

// Each callback carries the whole running set as a std::set of bundle identifiers, not the single
// application that changed.
TEST(AppWatcher, ReportsTheWholeSetOnEveryLaunchAndQuit) {
    SimulatedMac mac("two-fan-laptop");
    ASSERT_TRUE(mac.running());
    // Snapshot from the static query before any watcher exists, used as the baseline for every
    // later comparison.
    const auto initial = AppWatcher::running();
    EXPECT_TRUE(initial.count("com.apple.Safari"));
    EXPECT_FALSE(initial.count("com.apple.dt.Xcode"));

    std::vector<std::set<std::string>> seen;
    AppWatcher watcher([&](const std::set<std::string>& running) { seen.push_back(running); });
    ASSERT_TRUE(watcher.watching());

    ASSERT_EQ(mac.ctl({"launch", "com.apple.dt.Xcode", "Xcode"}), 0);
    ASSERT_TRUE(spinUntil([&] { return seen.size() >= 1; }));
    auto expected = initial;
    expected.insert("com.apple.dt.Xcode");
    EXPECT_EQ(seen[0], expected);

    // A second instance: called again, with the same set.
    ASSERT_EQ(mac.ctl({"launch", "com.apple.dt.Xcode", "Xcode"}), 0);
    // Since the report is a set, a second instance of the same identifier leaves it equal to the
    // first report.
    ASSERT_TRUE(spinUntil([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen[1], expected);
    EXPECT_EQ(AppWatcher::running(), expected);

    // Quitting ends both instances: one call per instance, the last without it.
    ASSERT_EQ(mac.ctl({"quit", "com.apple.dt.Xcode"}), 0);
    // Two instances give two quit callbacks, so four in all. Only the last is checked, and it
    // matches the starting snapshot.
    ASSERT_TRUE(spinUntil([&] { return seen.size() >= 4; }));
    EXPECT_EQ(seen.back(), initial);
    EXPECT_EQ(AppWatcher::running(), initial);
}

// The application's warnings while it lives; the handler before it comes back after.
class Warnings {
public:
    // Keeps the handler that was installed before, and clears the shared list so each Warnings
    // starts with no lines.
    Warnings() : previous_(qInstallMessageHandler(&Warnings::record)) { lines().clear(); }
    ~Warnings() { qInstallMessageHandler(previous_); }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> recorded;  // a message handler takes no context
        return recorded;
    }

private:
    // Only warnings are kept. Other message types are dropped here and are not passed on to the
    // previous handler.
    static void record(QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtWarningMsg) lines().push_back(message.toStdString());
    }
    // Restored in the destructor, so a test's handler never leaks into the next test.
    QtMessageHandler previous_;
};

TEST(Watchers, MalformedEventsAreLoggedOnceByEachWatcherThatGetsThemAndTheWatchersGoOn) {
    SimulatedMac mac("two-fan-laptop");
    ASSERT_TRUE(mac.running());
    std::vector<bool> power;
    std::vector<std::set<std::string>> apps;
    int sleeps = 0;
    PowerMonitor monitor([&](bool onBattery) { power.push_back(onBattery); });
    AppWatcher watcher([&](const std::set<std::string>& running) { apps.push_back(running); });
    // Only the first callback, presumably sleep, is counted; the second does nothing. A workspace
    // "willSleep" line that is malformed must not reach it.
    SleepWakeObserver observer([&] { ++sleeps; }, [] {});
    ASSERT_TRUE(monitor.watching() && watcher.watching() && observer.watching());
    // Installed only after every watcher is watching, so warnings from their start are not
    // counted.
    const Warnings warnings;

    // Each workspace line reaches two watchers (applications, sleep and wake).
    const struct {
        // logged is how many warnings the line should produce: 1 for a power line, 2 for a
        // workspace line.
        std::string topic, line;
        std::size_t logged;
    } malformed[] = {
        {"power", R"({"event": 5})", 1},
        {"power", R"({"event": "power", "source": null})", 1},
        {"workspace", R"({"event": "launched", "application": 7})", 2},
        {"workspace", "[\"willSleep\"]", 2},
    };
    // Running total of expected warnings. After the four lines it is 1+1+2+2 = 6.
    std::size_t expected = 0;
    for (const auto& event : malformed) {
        ASSERT_EQ(mac.ctl({"event", event.topic, event.line}), 0);
        expected += event.logged;
        // Waits for the cumulative count, and names the offending line in the failure message.
        ASSERT_TRUE(spinUntil([&] { return Warnings::lines().size() >= expected; })) << event.line;
        // Checks only the newest event.logged lines. For the third event, expected is 4, so
        // indices 2 and 3 are checked.
        for (std::size_t i = Warnings::lines().size() - event.logged; i < Warnings::lines().size(); ++i) {
            EXPECT_TRUE(Warnings::lines()[i].starts_with("ignored a malformed event from the machine: "))
                << Warnings::lines()[i];
            EXPECT_TRUE(Warnings::lines()[i].ends_with(event.line)) << Warnings::lines()[i];
        }
    }
    // A malformed line produced only warnings: no power, application or sleep callback ran.
    EXPECT_TRUE(power.empty());
    EXPECT_TRUE(apps.empty());
    EXPECT_EQ(sleeps, 0);

    // Good events after the bad ones still reach both watchers, which shows that neither stopped
    // on the malformed input.
    ASSERT_EQ(mac.ctl({"power", "battery"}), 0);
    ASSERT_EQ(mac.ctl({"launch", "com.apple.dt.Xcode", "Xcode"}), 0);
    ASSERT_TRUE(spinUntil([&] { return !power.empty() && !apps.empty(); }));
    EXPECT_EQ(power, std::vector<bool>{true});
    EXPECT_TRUE(apps.back().count("com.apple.dt.Xcode"));
    EXPECT_EQ(Warnings::lines().size(), expected) << "a good event is no warning";
}

}  // namespace

}  // namespace morvane
