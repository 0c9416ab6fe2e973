// scripts/run as a user starts it: in a terminal, on a machine without a
// display, so on its private desktop session, from the finished build
// (MORVANE_RUN_BUILD), with a private simulated machine, home and temporary
// folder. What happened is read from outside: the machine's state, the
// helper's log, the session's bus and display.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QUrl>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "tests/e2e/run/Terminal.h"
#include "tests/e2e/support/HelperWorld.h"
#include "tests/e2e/support/LocalWebService.h"
#include "tests/e2e/support/Screen.h"
#include "tests/support/TimeLimits.h"

namespace e2e {
namespace {

constexpr uid_t nobody = 65534;

std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// What the window manager knows of each window the search finds and of the
// active one, for a failure's message.
std::string shownWindows(const std::map<std::string, std::string>& display, const std::vector<std::string>& search) {
    std::vector<std::string> arguments{"search"};
    arguments.insert(arguments.end(), search.begin(), search.end());
    std::string ids = testsupport::run("/usr/bin/xdotool", arguments, display, 20s).output;
    ids += testsupport::run("/usr/bin/xdotool", {"getactivewindow"}, display, 20s).output;
    std::istringstream lines(ids);
    std::string shown;
    for (std::string id; std::getline(lines, id);) {
        if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) continue;
        shown +=
            id + ": " +
            testsupport::run("/usr/bin/xprop",
                             {"-id", id, "WM_NAME", "WM_CLASS", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE"}, display, 20s)
                .output;
    }
    return shown;
}

class RunScript : public testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "scripts/run installs the helper, which runs as root";
    }

    // A finished onboarding in English with no update checks, usage data or
    // hot key, and the profile chosen.
    void chooseProfile(const std::string& profile) {
        const auto folder = home / ".local/share/Morvane Fan Control";
        std::filesystem::create_directories(folder);
        const Json settings = {{"onboardingDone", true}, {"acceptedTerms", true}, {"telemetry", false},
                               {"autoUpdate", false},    {"notifications", true}, {"hotKeyEnabled", false},
                               {"language", "en"},       {"appearance", "light"}, {"chosenProfileID", profile}};
        std::ofstream(folder / "settings.json") << settings.dump(2);
    }

    std::map<std::string, std::string> environment(const std::filesystem::path& root) const {
        auto environment = testsupport::scriptTimeLimits();
        environment.merge(std::map<std::string, std::string>{
            {"SIMMAC_ROOT", root.string()},
            {"MORVANE_RUN_BUILD", programs::buildTree.string()},
            {"MORVANE_SERVICE_URL", service.base()},
            {"HOME", home.path().string()},
            {"XDG_DATA_HOME", (home / ".local/share").string()},
            {"XDG_CONFIG_HOME", (home / ".config").string()},
            {"XDG_CACHE_HOME", (home / ".cache").string()},
            {"TMPDIR", temporary.path().string()},
            {"LANGUAGE", "en"},
            {"LANG", "C.UTF-8"},
        });
        return environment;
    }

    // scripts/run in a terminal of its own, once the application runs.
    std::unique_ptr<Terminal> start(const std::filesystem::path& root) {
        auto run = std::make_unique<Terminal>(programs::runScript, std::vector<std::string>{}, environment(root));
        EXPECT_TRUE(run->waitFor("run: application started", 180s)) << run->output();
        return run;
    }

    // DISPLAY, XAUTHORITY, DBUS_SESSION_BUS_ADDRESS and PATH of the run's
    // private session, as the session wrote them down.
    std::map<std::string, std::string> session() const {
        std::map<std::string, std::string> result;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(temporary.path())) {
            if (entry.path().filename() != "environment") continue;
            std::istringstream lines(readFile(entry.path()));
            for (std::string line; std::getline(lines, line);)
                if (const auto equals = line.find('='); equals != std::string::npos)
                    result[line.substr(0, equals)] = line.substr(equals + 1);
        }
        return result;
    }

    // The application as the run started it, with this session and home.
    std::map<std::string, std::string> applicationEnvironment() const {
        auto result = session();
        result.merge(environment(machine.path()));
        return result;
    }

    Json fans(const std::filesystem::path& root) const {
        const auto state = simmac::test::ctl(root, {"state"});
        if (state.status != 0) return Json();
        const Json parsed = Json::parse(state.out, nullptr, false);
        return parsed.is_discarded() ? Json() : parsed.value("fans", Json());
    }
    static bool allAt(const Json& fans, bool atMaximum) {
        if (!fans.is_array() || fans.empty()) return false;
        for (const auto& fan : fans) {
            const bool held = fan.value("manual", false) && fan.value("target", 0.0) >= fan.value("maximum", 1e9) - 1;
            if (held != atMaximum || (!atMaximum && fan.value("manual", false))) return false;
        }
        return true;
    }

    // Whether a running process names the text in its command line, as the
    // session's display server names its private authority file.
    static bool aProcessNames(const std::string& text) {
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            std::ifstream file(entry.path() / "cmdline", std::ios::binary);
            const std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }

    std::string helperLog(const std::filesystem::path& root) const {
        return readFile(root / "Library/Logs/MorvaneFanControl/helper.log");
    }

    simmac::test::TempRoot machine;
    testsupport::TemporaryFolder home{"morvane-run-home"};
    testsupport::TemporaryFolder temporary{"morvane-run-tmp"};
    morvane::LocalWebService service;
};

TEST_F(RunScript, CtrlCWhileMaximumHoldsTheFansHandsThemBackBeforeTheMachineStops) {
    chooseProfile("max");
    auto run = start(machine.path());
    ASSERT_TRUE(eventually([&] { return allAt(fans(machine.path()), true); }, 60s))
        << fans(machine.path()).dump() << run->output();
    const std::string authority = session().at("XAUTHORITY");

    run->type("\x03");
    // The machine's last answer before it went: every fan given back already.
    Json last = fans(machine.path());
    while (run->running()) {
        if (const Json now = fans(machine.path()); !now.is_null()) last = now;
        run->wait(50ms);
    }
    EXPECT_EQ(run->wait(0ms), 130) << run->output();
    EXPECT_TRUE(allAt(last, false)) << "the machine stopped while the fans were held: " << last.dump() << "\n"
                                    << run->output();
    const std::string log = helperLog(machine.path());
    EXPECT_EQ(log.find("nie udało się oddać"), std::string::npos) << log;
    EXPECT_NE(log.find("(prośba aplikacji)"), std::string::npos) << "not handed back by the application\n" << log;
    // Everything the run started has gone: the machine and the display server
    // (known by its own authority file: another session may take its number).
    EXPECT_FALSE(std::filesystem::exists(machine / "var/run/simmac/machine.json"));
    EXPECT_FALSE(aProcessNames(authority)) << run->output();
}

TEST_F(RunScript, SecondRunOnTheSameFolderSpelledDifferentlyIsRefusedAndTheFirstKeepsItsHelper) {
    chooseProfile("system");
    auto first = start(machine.path());
    pid_t helper = 0;
    const auto helperPidFile = machine / "var/run/dev.morvane.fancontrol.helper.pid";
    ASSERT_TRUE(eventually([&] { return (helper = std::atoi(readFile(helperPidFile).c_str())) > 0; }, 30s));
    const auto link = temporary / "machine-link";
    std::filesystem::create_directory_symlink(machine.path(), link);

    for (const std::filesystem::path& spelling : {machine.path() / "", machine.path() / ".", link}) {
        const Result second = run(programs::runScript, {}, environment(spelling), 60s);
        EXPECT_EQ(second.status, 0) << spelling << "\n" << second.output;
        EXPECT_NE(second.output.find("already running"), std::string::npos) << spelling << "\n" << second.output;
    }
    EXPECT_TRUE(first->running()) << first->output();
    EXPECT_EQ(std::atoi(readFile(helperPidFile).c_str()), helper);
    EXPECT_EQ(::kill(helper, 0), 0) << "the first run lost its helper\n" << helperLog(machine.path());
    EXPECT_TRUE(std::filesystem::exists(machine / "var/run/xpc/dev.morvane.fancontrol.helper.sock"));
}

TEST_F(RunScript, NotificationReachesTheSessionsNotificationService) {
    chooseProfile("max");
    auto run = start(machine.path());
    ASSERT_TRUE(eventually([&] { return allAt(fans(machine.path()), true); }, 60s)) << run->output();
    const auto bus = session();
    const auto record = temporary / "bus.txt";
    Process monitor("/usr/bin/dbus-monitor", {"--address", bus.at("DBUS_SESSION_BUS_ADDRESS")},
                    {bus, std::nullopt, temporary / "monitor.log", false, false, record});
    ASSERT_TRUE(eventually([&] { return readFile(record).find("NameAcquired") != std::string::npos; }, 20s))
        << readFile(temporary / "monitor.log");

    // The fuse trips: the helper gives the fans back and the application says so.
    ASSERT_EQ(simmac::test::ctl(machine.path(), {"temp", "Tp01", "105"}).status, 0);
    const std::regex notify(
        R"(serial=(\d+) path=/org/freedesktop/Notifications; interface=org.freedesktop.Notifications; member=Notify)");
    // The call's serial is copied out of the text it was found in: the next
    // read of the record replaces that text.
    std::string serial;
    std::string sent;
    ASSERT_TRUE(eventually(
        [&] {
            sent = readFile(record);
            std::smatch call;
            if (!std::regex_search(sent, call, notify) || sent.find("Temperature fuse tripped") == std::string::npos)
                return false;
            serial = call[1].str();
            return true;
        },
        30s))
        << sent;
    // Answered by the service itself, not refused by the bus for want of one.
    EXPECT_TRUE(eventually(
        [&] {
            sent = readFile(record);
            const std::regex reply("method return [^\n]* reply_serial=" + serial + "\\b");
            return std::regex_search(sent, reply);
        },
        20s))
        << sent;
    EXPECT_EQ(sent.find("org.freedesktop.DBus.Error.ServiceUnknown"), std::string::npos) << sent;
}

TEST_F(RunScript, AnotherUserCannotConnectToTheDisplay) {
    chooseProfile("system");
    auto run = start(machine.path());
    const auto own = session();
    const std::filesystem::path authority = own.at("XAUTHORITY");
    struct stat about {};
    ASSERT_EQ(::stat(authority.c_str(), &about), 0);
    EXPECT_EQ(about.st_mode & 077, 0u) << "others may read the X authority file";

    const auto xdpyinfo = [&](std::optional<uid_t> user, std::map<std::string, std::string> environment) {
        Process process("/usr/bin/xdpyinfo", {}, {std::move(environment), user, {}, true, true});
        process.closeInput();
        while (process.readLine(20s)) {
        }
        return process.wait(20s).value_or(-1);
    };
    EXPECT_EQ(xdpyinfo(std::nullopt, own), 0) << "the owner cannot connect";
    EXPECT_NE(xdpyinfo(nobody, {{"DISPLAY", own.at("DISPLAY")}}), 0) << "anyone connects without a cookie";
    EXPECT_NE(xdpyinfo(nobody, own), 0) << "another user reads the cookie";
}

TEST_F(RunScript, WindowManagerClosesTheMainWindowAndTheTrayItemStays) {
    chooseProfile("system");
    auto run = start(machine.path());
    const auto display = session();
    ASSERT_TRUE(eventually([&] { return trayItem(display).has_value(); }, 60s)) << run->output();
    // Started again while it runs, the application shows its main window.
    const auto application = programs::application;
    EXPECT_EQ(testsupport::run(application, {}, applicationEnvironment(), 30s).status, 0);
    const std::vector<std::string> mainWindow{"--onlyvisible", "--name", "^Morvane Fan Control$"};
    std::string window;
    ASSERT_TRUE(eventually(
        [&] {
            const Result found = testsupport::run(
                "/usr/bin/xdotool", {"search", "--onlyvisible", "--name", "^Morvane Fan Control$"}, display, 20s);
            window = found.output.substr(0, found.output.find('\n'));
            return found.status == 0 && !window.empty();
        },
        30s))
        << run->output();

    // As a user closes it: the window manager's key for it, on the window in
    // front once it has the keyboard (it takes the focus after the window
    // manager made it the active one; a key pressed before goes elsewhere).
    const Result activated = testsupport::run("/usr/bin/xdotool", {"windowactivate", "--sync", window}, display, 20s);
    EXPECT_EQ(activated.status, 0) << activated.output;
    EXPECT_TRUE(eventually([&] {
        const Result focus = testsupport::run("/usr/bin/xdotool", {"getwindowfocus"}, display, 20s);
        return focus.status == 0 && focus.output.substr(0, focus.output.find('\n')) == window;
    })) << "the main window does not get the keyboard\n"
        << shownWindows(display, mainWindow);
    const Result closed = testsupport::run("/usr/bin/xdotool", {"key", "--clearmodifiers", "alt+F4"}, display, 20s);
    EXPECT_EQ(closed.status, 0) << closed.output;
    EXPECT_TRUE(eventually([&] { return findWindows(display, mainWindow).empty(); }, 20s))
        << "the main window is still shown; the windows of that name, and the one in front:\n"
        << shownWindows(display, mainWindow) << run->output();
    EXPECT_TRUE(run->running()) << run->output();
    EXPECT_TRUE(trayItem(display).has_value()) << "the tray item went with the window";
}

// The tray-click command that the run prints reaches the application's own
// item also when the notification service has put its item first in the tray
// (and shows the notification over the tray).
TEST_F(RunScript, PrintedTrayClickOpensThePanelAlsoBesideTheNotificationServicesItem) {
    chooseProfile("system");
    auto run = start(machine.path());
    const auto display = session();
    ASSERT_TRUE(eventually([&] { return trayItem(display).has_value(); }, 60s)) << run->output();
    const Result notified =
        testsupport::run("/usr/bin/gdbus",
                         {"call", "--session", "--dest", "org.freedesktop.Notifications", "--object-path",
                          "/org/freedesktop/Notifications", "--method", "org.freedesktop.Notifications.Notify", "test",
                          "0", "dialog-information", "A notice", "", "[]", "{}", "60000"},
                         display, 20s);
    ASSERT_EQ(notified.status, 0) << notified.output;
    const std::vector<std::string> notifications{"--onlyvisible", "--class", "notification-daemon"};
    ASSERT_TRUE(eventually(
        [&] {
            for (const auto& window : findWindows(display, notifications))
                if (window.y < 30 && window.height <= 30) return true;
            return false;
        },
        20s))
        << "the notification service has no tray item";

    const std::string said = run->output();
    const std::string prefix = "run: click the tray item with: ";
    const auto start = said.find(prefix);
    ASSERT_NE(start, std::string::npos) << said;
    std::string command = said.substr(start + prefix.size(), said.find('\n', start) - start - prefix.size());
    std::erase(command, '\r');
    const Result clicked = testsupport::run("/bin/sh", {"-c", command}, display, 20s);
    EXPECT_EQ(clicked.status, 0) << command << "\n" << clicked.output;
    // The panel: a window of the application's, wider than the tray item and
    // narrower than the main window.
    const std::vector<std::string> application{"--onlyvisible", "--class", "MorvaneFanControl"};
    EXPECT_TRUE(eventually(
        [&] {
            for (const auto& window : findWindows(display, application))
                if (window.width > 100 && window.width < 600) return true;
            return false;
        },
        20s))
        << "no panel after " << command << "\n"
        << testsupport::run("/usr/bin/xwininfo", {"-root", "-tree"}, display, 20s).output;
}

// What the application asks the desktop to open (the licence text) opens on
// the private session in a window a user can read: the session's xdg-open is
// what Qt runs, with the file's address.
TEST_F(RunScript, LicenceTextOpensInAWindowOnThePrivateSession) {
    chooseProfile("system");
    auto run = start(machine.path());
    const auto display = session();
    const auto licence = programs::bundle / "Contents/Resources/EULA/en.txt";
    ASSERT_TRUE(std::filesystem::exists(licence));
    const std::string address = QUrl::fromLocalFile(QString::fromStdString(licence.string())).toEncoded().toStdString();
    const auto opener = std::filesystem::path(display.at("PATH").substr(0, display.at("PATH").find(':'))) / "xdg-open";
    EXPECT_EQ(testsupport::run(opener, {address}, display, 20s).status, 0);
    EXPECT_TRUE(eventually(
        [&] {
            return !findWindows(display, {"--onlyvisible", "--name", "^en.txt$"}).empty();
        },
        20s))
        << "no window shows the licence";
}

}  // namespace
}  // namespace e2e
