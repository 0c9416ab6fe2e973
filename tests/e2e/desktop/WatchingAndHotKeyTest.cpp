// How often the application reads the machine while its main window shows,
// opens or lies wholly under another window, and the hot key held down: all
// on the project's desktop session, driven as a person would.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "Quellis/profiles/BuiltInProfiles.h"
#include "tests/e2e/support/DesktopSession.h"

namespace e2e {
namespace {

// The SMC requests the machine served the application so far.
std::uint64_t smcCalls(DesktopSession& session) {
    const Result calls = session.world().ctl({"calls"});
    const Json all = Json::parse(calls.output, nullptr, false);
    if (!all.is_array()) return 0;
    for (const Json& client : all)
        if (client.value("pid", 0) == session.app().pid()) return client.value("smc", std::uint64_t{0});
    return 0;
}

// SMC calls over a span of the application's own pace (its ticks, not the test's clock).
double callsPerSecond(DesktopSession& session, std::chrono::seconds span) {
    const std::uint64_t before = smcCalls(session);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(span);
    const std::uint64_t after = smcCalls(session);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return static_cast<double>(after - before) / seconds;
}

std::optional<Rect> openMain(DesktopSession& session) {
    const auto panel = session.openPanel();
    if (!panel) return std::nullopt;
    session.click(panel->x + 30, panel->y + panel->height - 24);
    std::optional<Rect> window;
    if (!eventually([&] { return (window = session.mainWindow()).has_value(); }, 10s)) return std::nullopt;
    return window;
}

// One reading when the window opens, every second while it shows; none of
// those while another window covers it wholly (the slow pace of a closed
// window), and every second again once it is uncovered.
TEST(DesktopWatching, ACoveredMainWindowStopsTheFastTickAndOpeningReadsOnce) {
    DesktopSession session;
    session.launch();
    ASSERT_TRUE(eventually([&] { return session.trayIcon().has_value(); }, 20s)) << session.appLog();
    // The closed window's pace: a reading every 5 s.
    const double closed = callsPerSecond(session, 10s);
    const auto window = openMain(session);
    ASSERT_TRUE(window) << session.appLog();
    const double shown = callsPerSecond(session, 10s);
    ASSERT_GT(shown, closed * 2.5) << "the window's fast tick";
    // One reading's calls, from the fast tick.
    const double reading = shown;

    // Opened again after closing: the first burst is one reading, not two.
    session.key("alt+F4");
    ASSERT_TRUE(eventually([&] { return !session.mainWindow().has_value(); }, 10s));
    std::this_thread::sleep_for(6s);  // past a slow tick
    const std::uint64_t before = smcCalls(session);
    ASSERT_EQ(session.reopen(), 0);
    ASSERT_TRUE(eventually([&] { return session.mainWindow().has_value(); }, 10s));
    std::this_thread::sleep_for(400ms);
    EXPECT_LT(static_cast<double>(smcCalls(session) - before), reading * 1.5)
        << "opening the window read " << (smcCalls(session) - before) << " calls; one reading is about " << reading;

    // A terminal window over the whole main window.
    const Rect shownAt = *session.mainWindow();
    Process cover("/usr/bin/xterm", {"-geometry", "300x90+0+0", "-fn", "fixed", "-title", "cover"},
                  Process::Options{session.sessionEnvironment(), std::nullopt, session.output() / "xterm.log"});
    std::optional<Rect> covering;
    ASSERT_TRUE(eventually(
        [&] {
            const auto found = findWindows(session.sessionEnvironment(), {"--onlyvisible", "--name", "^cover$"});
            if (found.empty()) return false;
            covering = found.front();
            return covering->x <= shownAt.x && covering->y <= shownAt.y &&
                   covering->x + covering->width >= shownAt.x + shownAt.width &&
                   covering->y + covering->height >= shownAt.y + shownAt.height;
        },
        15s))
        << "the terminal does not cover the window";
    session.keep(grabScreen(session.display(), session.sessionEnvironment().at("XAUTHORITY")), "covered");
    std::this_thread::sleep_for(2s);
    const double covered = callsPerSecond(session, 10s);
    std::cout << "SMC calls a second: closed " << closed << ", shown " << shown << ", covered " << covered << "\n";
    EXPECT_LT(covered, shown / 2.5) << "covered, the window still has the fast tick";

    cover.stop();
    std::this_thread::sleep_for(2s);
    EXPECT_GT(callsPerSecond(session, 6s), shown / 2) << "uncovered, the fast tick comes back";
}

// A hot key held for two seconds moves the choice once.
TEST(DesktopWatching, AHeldHotKeyChangesTheProfileOnce) {
    DesktopSession session(Json{{"hotKeyEnabled", true}, {"chosenProfileID", "system"}});
    session.launch();
    ASSERT_TRUE(eventually([&] { return session.trayIcon().has_value(); }, 20s)) << session.appLog();
    const auto& all = BuiltInProfiles::all();
    const auto chosen = [&] {
        const Json settings = session.settings();
        return settings.is_object() ? settings.value("chosenProfileID", std::string()) : std::string();
    };
    // The grab may come after the icon: pressed until the choice moves.
    ASSERT_TRUE(eventually(
        [&] {
            session.key("ctrl+alt+super+f");
            return eventually([&] { return chosen() == all[1].id; }, 1s);
        },
        15s))
        << session.appLog();
    // Held: the server repeats the key while it is down.
    session.xdotool({"keydown", "ctrl+alt+super+f"});
    std::this_thread::sleep_for(2s);
    session.xdotool({"keyup", "ctrl+alt+super+f"});
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(chosen(), all[2].id) << "one profile change for one held press";
}

}  // namespace
}  // namespace e2e
