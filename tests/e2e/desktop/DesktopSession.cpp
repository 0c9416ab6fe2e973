/*
 * Builds a throwaway X desktop for one end-to-end test and drives the application on it. The
 * constructor installs the world's helper, then starts Xvfb, a tray host, a session bus with a
 * notification monitor and daemon, and the local web service, and seeds settings in a private
 * home; each step throws if it does not come up. launch and reopen start the application with an
 * environment pointing at all of these. Window lookups go through xdotool, and every log, capture
 * and picture lands in the test's own output folder.
 */
#include "tests/e2e/desktop/DesktopSession.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace e2e {
namespace {

const std::filesystem::path appProgram = APP_PROGRAM;

// A file that cannot be opened gives an empty string, so a missing log or settings file reads as
// "".
std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// "<output>/<suite>.<test>", made afresh.
std::filesystem::path testOutput() {
    // Outside a running test there is no test info, and the folder is named "session".
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "session";
    const std::filesystem::path folder = std::filesystem::path(DESKTOP_OUTPUT_DIR) / name;
    std::error_code ignored;
    // Removal errors are ignored so a folder left by an earlier run, or none at all, both end in
    // an empty folder.
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder);
    return folder;
}

Json settingsFor(const Json& overrides) {
    // The defaults skip onboarding and keep telemetry, updates and the hot key off; update()
    // replaces top-level keys, so {"appearance": "dark"} swaps only "light" for "dark", and a
    // nested object given in overrides replaces any default of that key whole.
    Json settings = {{"onboardingDone", true}, {"acceptedTerms", true},  {"telemetry", false}, {"autoUpdate", false},
                     {"notifications", true},  {"hotKeyEnabled", false}, {"language", "en"},   {"appearance", "light"}};
    settings.update(overrides);
    return settings;
}

}  // namespace

DesktopSession::DesktopSession(const Json& settings) : home_("morvane-home"), output_(testOutput()) {
    const Result installed = world_.install();
    // Nothing else is started when the helper fails, and its output goes into the exception's
    // message.
    if (installed.status != 0) throw std::runtime_error("the helper did not install: " + installed.output);

    // The display: Xvfb picks a free number and tells it on the descriptor.
    xvfb_ = std::make_unique<Process>(
        XVFB_PROGRAM, std::vector<std::string>{"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"},
        Process::Options{{}, std::nullopt, output_ / "xvfb.log", true});
    // With "-displayfd 1" Xvfb writes its chosen display number to its standard output; a line
    // "99" becomes display ":99".
    const auto number = xvfb_->readLine(20s);
    if (!number || number->empty()) throw std::runtime_error("Xvfb did not start");
    display_ = ":" + *number;
    trayer_ = std::make_unique<Process>(
        TRAYER_PROGRAM,
        std::vector<std::string>{"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24",
                                 "--transparent", "false", "--tint", "0x202020"},
        Process::Options{{{"DISPLAY", display_}}, std::nullopt, output_ / "trayer.log"});
    // The tray host counts as started once xdotool finds a window of its class on the new display.
    if (!eventually([&] { return !windows({"--class", "trayer"}).empty(); }, 20s))
        throw std::runtime_error("trayer did not start on " + display_);

    // The session bus, its notification service and a monitor of what is sent to it.
    bus_ = std::make_unique<Process>(DBUS_DAEMON_PROGRAM,
                                     std::vector<std::string>{"--session", "--nofork", "--print-address=1",
                                                              "--address=unix:path=" + (home_ / "bus").string()},
                                     Process::Options{{}, std::nullopt, output_ / "dbus.log", true});
    // "--print-address=1" makes the daemon write its bus address on its standard output once it
    // listens.
    const auto address = bus_->readLine(10s);
    if (!address || address->empty()) throw std::runtime_error("dbus-daemon did not start");
    busAddress_ = *address;
    const std::map<std::string, std::string> session{{"DISPLAY", display_}, {"DBUS_SESSION_BUS_ADDRESS", busAddress_}};
    monitor_ = std::make_unique<Process>(
        DBUS_MONITOR_PROGRAM,
        std::vector<std::string>{"--address", busAddress_, "interface='org.freedesktop.Notifications'"},
        Process::Options{session, std::nullopt, output_ / "monitor.log", false, false, output_ / "notifications.txt"});
    notifications_ =
        std::make_unique<Process>(NOTIFICATION_DAEMON_PROGRAM, std::vector<std::string>{},
                                  Process::Options{session, std::nullopt, output_ / "notification-daemon.log"});

    service_ = std::make_unique<morvane::LocalWebService>();

    // XDG_RUNTIME_DIR must be owned by the user with mode 0700 under the XDG base directory rules.
    std::filesystem::create_directories(home_ / "runtime");
    ::chmod((home_ / "runtime").c_str(), 0700);
    // A null Json writes no settings file, so the application starts without one; any other value
    // is merged over the defaults.
    if (!settings.is_null()) {
        const auto folder = home_ / ".local/share/Morvane Fan Control";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "settings.json") << settingsFor(settings).dump(2);
    }
}

DesktopSession::~DesktopSession() {
    // The application first, while the helper still runs to take the fans back.
    app_.reset();
    // The remaining services are stopped in reverse order of their start.
    notifications_.reset();
    monitor_.reset();
    bus_.reset();
    trayer_.reset();
    xvfb_.reset();
    service_.reset();
}

// Every path here lies in the private home, so the application never reads or writes the real
// user's files.
std::map<std::string, std::string> DesktopSession::appEnvironment() const {
    const std::filesystem::path home = home_.path();
    return {
        {"DISPLAY", display_},
        {"QT_QPA_PLATFORM", "xcb"},
        {"DBUS_SESSION_BUS_ADDRESS", busAddress_},
        {"HOME", home.string()},
        {"XDG_DATA_HOME", (home / ".local/share").string()},
        {"XDG_CONFIG_HOME", (home / ".config").string()},
        {"XDG_CACHE_HOME", (home / ".cache").string()},
        {"XDG_RUNTIME_DIR", (home / "runtime").string()},
        {"SIMMAC_ROOT", world_.root().string()},
        {"MORVANE_SERVICE_URL", service_->base()},
        // The bundle's own resources, not the source tree's the tests get.
        {"MORVANE_RESOURCES", (bundle / "Contents/Resources").string()},
        {"LANGUAGE", "en"},
        {"LANG", "C.UTF-8"},
    };
}

Process& DesktopSession::launch() {
    // Only one instance may run; one that has exited is dropped and replaced.
    if (app_ && app_->running()) throw std::logic_error("the application runs already");
    app_.reset();
    app_ = std::make_unique<Process>(appProgram, std::vector<std::string>{},
                                     Process::Options{appEnvironment(), std::nullopt, output_ / "application.log"});
    return *app_;
}

// Runs a second instance to its end, with the same environment and up to 20 s, and gives its exit
// status.
int DesktopSession::reopen() { return run(appProgram, {}, appEnvironment(), 20s).status; }

std::string DesktopSession::appLog() const { return readFile(output_ / "application.log"); }

Json DesktopSession::settings() const {
    const auto text = readFile(home_ / ".local/share/Morvane Fan Control/settings.json");
    // Parsing without exceptions turns a missing, empty or half-written file into a discarded
    // value, returned as null Json.
    Json json = Json::parse(text, nullptr, false);
    return json.is_discarded() ? Json() : json;
}

std::string DesktopSession::notifications() const { return readFile(output_ / "notifications.txt"); }

Result DesktopSession::xdotool(const std::vector<std::string>& arguments) {
    return run(XDOTOOL_PROGRAM, arguments, {{"DISPLAY", display_}}, 10s);
}

void DesktopSession::click(int x, int y) {
    // One call: "--sync" would wait for ever when the pointer is there already.
    xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}

// "--clearmodifiers" releases modifiers held at the time so they do not mix into the combination.
void DesktopSession::key(const std::string& combination) { xdotool({"key", "--clearmodifiers", combination}); }

// getwindowgeometry --shell prints X=, Y=, WIDTH=, HEIGHT= and SCREEN= lines per window; a Rect is
// kept when SCREEN follows all four, so "X=10, Y=0, WIDTH=24, HEIGHT=24, SCREEN=0" gives {10, 0,
// 24, 24}.
std::vector<Rect> DesktopSession::windows(const std::vector<std::string>& search) {
    std::vector<std::string> arguments{"search"};
    arguments.insert(arguments.end(), search.begin(), search.end());
    // One line per window: "<x> <y> <width> <height>".
    arguments.insert(arguments.end(), {"getwindowgeometry", "--shell", "%@"});
    const Result found = xdotool(arguments);
    std::vector<Rect> result;
    std::istringstream lines(found.output);
    Rect current;
    int fields = 0;
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string name = line.substr(0, equals);
        // A value that is not a number reads as 0.
        const int value = std::atoi(line.c_str() + equals + 1);
        if (name == "X") current.x = value, ++fields;
        if (name == "Y") current.y = value, ++fields;
        if (name == "WIDTH") current.width = value, ++fields;
        if (name == "HEIGHT") current.height = value, ++fields;
        if (name == "SCREEN" && fields == 4) {
            result.push_back(current);
            fields = 0;
        }
    }
    return result;
}

std::optional<Rect> DesktopSession::trayIcon() {
    // The icon is the application's small window docked inside the tray host.
    for (const auto& window : windows({"--class", "MorvaneFanControl"}))
        if (window.width > 0 && window.width <= 64 && window.height > 0 && window.height <= 64 && window.y < 30)
            return window;
    return std::nullopt;
}

std::optional<Rect> DesktopSession::panel() {
    for (const auto& window : windows({"--onlyvisible", "--class", "MorvaneFanControl"}))
        if (window.width == 320 && window.height > 100) return window;
    return std::nullopt;
}

std::optional<Rect> DesktopSession::mainWindow() {
    for (const auto& window : windows({"--onlyvisible", "--name", "^Morvane Fan Control$"}))
        if (window.width >= 900) return window;
    return std::nullopt;
}

std::optional<Rect> DesktopSession::openPanel() {
    // Open already: a click on the icon would close it.
    if (auto shown = panel()) return shown;
    std::optional<Rect> icon;
    // Waiting stops early when the application exits; then no icon was found and nothing is
    // clicked.
    if (!eventually([&] { return (icon = trayIcon()).has_value() || !app_->running(); }, 20s) || !icon)
        return std::nullopt;
    std::optional<Rect> shown;
    // The first click may come before the icon takes input.
    for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
        click(*icon);
        // Each attempt waits up to 5 s for the panel, so three misses take about 15 s before
        // giving up.
        eventually([&] { return (shown = panel()).has_value(); }, 5s);
    }
    return shown;
}

QImage DesktopSession::picture(const Rect& area) {
    // A failed grab gives a null image, and so a null picture.
    return grabScreen(display_).copy(area.x, area.y, area.width, area.height);
}

std::filesystem::path DesktopSession::keep(const QImage& picture, const std::string& name) {
    const auto path = output_ / (name + ".png");
    // The path is returned even when saving fails.
    picture.save(QString::fromStdString(path.string()), "PNG");
    return path;
}

}  // namespace e2e
