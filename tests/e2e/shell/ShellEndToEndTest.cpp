// The built application on a private simulated machine with the installed
// helper, on a private display with a tray host: the tray icon appears, a click
// opens the panel, choosing the maximum profile there drives the fans to their
// maximum, and quitting from the panel gives the fans back to macOS.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "tests/e2e/helper/HelperWorld.h"
#include "tests/e2e/shell/Desktop.h"

namespace e2e {
namespace {

const std::filesystem::path appProgram = APP_PROGRAM;

// A home of its own, onboarding done, nothing sent anywhere.
struct Home {
    std::filesystem::path folder;
    explicit Home(const std::filesystem::path& root) : folder(root / "home") {
        std::filesystem::create_directories(folder / ".local/share/Morvane Fan Control");
        std::filesystem::create_directories(folder / "runtime");
        ::chmod((folder / "runtime").c_str(), 0700);
        std::ofstream(folder / ".local/share/Morvane Fan Control/settings.json")
            << R"({"onboardingDone": true, "acceptedTerms": true, "telemetry": false, "autoUpdate": false,
                  "notifications": false, "hotKeyEnabled": false, "language": "en"})";
    }
    std::map<std::string, std::string> environment(const Desktop& desktop, const HelperWorld& world) const {
        return {{"DISPLAY", desktop.display()},
                {"HOME", folder.string()},
                {"XDG_DATA_HOME", (folder / ".local/share").string()},
                {"XDG_CONFIG_HOME", (folder / ".config").string()},
                {"XDG_RUNTIME_DIR", (folder / "runtime").string()},
                {"SIMMAC_ROOT", world.root().string()},
                {"QT_QPA_PLATFORM", "xcb"},
                {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (folder / "no-bus").string()},
                {"MORVANE_SERVICE_URL", "http://127.0.0.1:9"}};
    }
};

bool atMaximum(HelperWorld& world, int index) {
    const Json fan = world.fan(index);
    return fan.value("manual", false) && fan.value("target", 0.0) >= fan.value("maximum", 1e9) - 1;
}

TEST(ShellEndToEnd, TrayPanelDrivesTheFansAndQuitGivesThemBack) {
    HelperWorld world;
    const Result installed = run(installer, {}, {{"SIMMAC_ROOT", world.root().string()}});
    ASSERT_EQ(installed.status, 0) << installed.output;
    Desktop desktop;
    Home home(world.root());
    Process app(appProgram, {}, Process::Options{home.environment(desktop, world), std::nullopt, world.root() / "app.log"});

    // The tray icon: the application's window docked inside the tray host.
    std::string icon;
    ASSERT_TRUE(eventually(
        [&] {
            for (const auto& window : desktop.search({"--class", "MorvaneFanControl"})) {
                const auto g = desktop.geometry(window);
                if (g && g->width > 0 && g->width <= 64 && g->height <= 64) {
                    icon = window;
                    return true;
                }
            }
            return !app.running();
        },
        20s) && app.running())
        << "no tray icon; application log:\n"
        << std::ifstream(world.root() / "app.log").rdbuf();
    const auto at = *desktop.geometry(icon);
    desktop.click(at.x + at.width / 2, at.y + at.height / 2);

    // The panel: a visible window of the application 320 points wide.
    ASSERT_TRUE(eventually(
        [&] {
            for (const auto& window : desktop.search({"--onlyvisible", "--class", "MorvaneFanControl"}))
                if (auto g = desktop.geometry(window); g && g->width == 320) return true;
            return false;
        },
        10s))
        << "the panel did not open";

    // Keyboard as a person would: the profile rows come first, the maximum last of the built-ins.
    desktop.keys({"Tab", "Tab", "Tab", "Tab", "Tab", "space"});
    EXPECT_TRUE(eventually([&] { return atMaximum(world, 0) && atMaximum(world, 1); }, 20s))
        << world.fan(0).dump() << world.fan(1).dump();

    // After the rows: open, report, quit (the install button is absent for a ready helper).
    desktop.keys({"Tab", "Tab", "Tab", "space"});
    const auto status = app.wait(15s);
    ASSERT_TRUE(status.has_value()) << "the application did not end";
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(eventually([&] { return !world.manual(0) && !world.manual(1); }, 5s))
        << "the fans are back to automatic: " << world.fan(0).dump();
}

}  // namespace
}  // namespace e2e
