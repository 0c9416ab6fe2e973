#include "tests/e2e/support/DesktopSession.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/TimeLimits.h"

namespace e2e {
namespace {

const std::filesystem::path& appProgram = programs::application;
// What the tests themselves run on the session.
const std::filesystem::path xdotoolProgram = "/usr/bin/xdotool";
const std::filesystem::path dbusMonitorProgram = "/usr/bin/dbus-monitor";

std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// "<output>/<suite>.<test>", made afresh.
std::filesystem::path testOutput() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "session";
    const std::filesystem::path folder = programs::buildTree / "tests/e2e/desktop/output" / name;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder);
    return folder;
}

Json settingsFor(const Json& overrides) {
    Json settings = {{"onboardingDone", true}, {"acceptedTerms", true},  {"telemetry", false}, {"autoUpdate", false},
                     {"notifications", true},  {"hotKeyEnabled", false}, {"language", "en"},   {"appearance", "light"}};
    settings.update(overrides);
    return settings;
}

}  // namespace

DesktopSession::DesktopSession(const Json& settings) : home_("morvane-home"), output_(testOutput()) {
    const Result installed = world_.install();
    if (installed.status != 0) throw std::runtime_error("the helper did not install: " + installed.output);

    // The private desktop session scripts/run uses too: a display only this
    // user may connect to, the window manager, the tray host, the session bus
    // with the notification service. It prints its environment, then "ready";
    // each of its waits is bounded and says what it saw when it gives up.
    session_ = std::make_unique<Process>(
        programs::desktopSession, std::vector<std::string>{(home_ / "session").string(), "1280x800"},
        Process::Options{testsupport::scriptTimeLimits(), std::nullopt, output_ / "desktop-session.log", true});
    for (;;) {
        // The session bounds each of its waits and ends when one runs out, so
        // this bound is only for a session that hangs.
        const auto line = session_->readLine(400s);
        if (!line) {
            session_->stop();
            throw std::runtime_error("the desktop session did not start:\n" +
                                     readFile(output_ / "desktop-session.log"));
        }
        if (*line == "ready") break;
        if (const auto equals = line->find('='); equals != std::string::npos)
            sessionEnvironment_[line->substr(0, equals)] = line->substr(equals + 1);
    }
    display_ = sessionEnvironment_["DISPLAY"];
    busAddress_ = sessionEnvironment_["DBUS_SESSION_BUS_ADDRESS"];

    // A record of what is sent to the notification service.
    monitor_ = std::make_unique<Process>(
        dbusMonitorProgram,
        std::vector<std::string>{"--address", busAddress_, "interface='org.freedesktop.Notifications'"},
        Process::Options{sessionEnvironment_, std::nullopt, output_ / "monitor.log", false, false,
                         output_ / "notifications.txt"});

    service_ = std::make_unique<morvane::LocalWebService>();

    std::filesystem::create_directories(home_ / "runtime");
    ::chmod((home_ / "runtime").c_str(), 0700);
    if (!settings.is_null()) {
        const auto folder = home_ / ".local/share/Morvane Fan Control";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "settings.json") << settingsFor(settings).dump(2);
    }
}

DesktopSession::~DesktopSession() {
    // The application first, while the helper still runs to take the fans back.
    app_.reset();
    monitor_.reset();
    session_.reset();
    service_.reset();
}

std::map<std::string, std::string> DesktopSession::appEnvironment() const {
    const std::filesystem::path home = home_.path();
    std::map<std::string, std::string> environment = sessionEnvironment_;
    environment.merge(std::map<std::string, std::string>{
        {"QT_QPA_PLATFORM", "xcb"},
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
    });
    return environment;
}

Process& DesktopSession::launch() {
    if (app_ && app_->running()) throw std::logic_error("the application runs already");
    app_.reset();
    app_ = std::make_unique<Process>(appProgram, std::vector<std::string>{},
                                     Process::Options{appEnvironment(), std::nullopt, output_ / "application.log"});
    return *app_;
}

int DesktopSession::reopen() { return run(appProgram, {}, appEnvironment(), 20s).status; }

std::string DesktopSession::appLog() const { return readFile(output_ / "application.log"); }

std::filesystem::path DesktopSession::settingsFile() const {
    return home_ / ".local/share/Morvane Fan Control/settings.json";
}

Json DesktopSession::settings() const {
    const auto text = readFile(home_ / ".local/share/Morvane Fan Control/settings.json");
    Json json = Json::parse(text, nullptr, false);
    return json.is_discarded() ? Json() : json;
}

std::string DesktopSession::notifications() const { return readFile(output_ / "notifications.txt"); }

Result DesktopSession::xdotool(const std::vector<std::string>& arguments) {
    return run(xdotoolProgram, arguments, sessionEnvironment_, 20s);
}

void DesktopSession::click(int x, int y) {
    // One call: "--sync" would wait for ever when the pointer is there already.
    xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}

void DesktopSession::key(const std::string& combination) { xdotool({"key", "--clearmodifiers", combination}); }

std::vector<Rect> DesktopSession::windows(const std::vector<std::string>& search) {
    return findWindows(sessionEnvironment_, search);
}

std::optional<Rect> DesktopSession::trayIcon() { return trayItem(sessionEnvironment_); }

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
    if (!eventually([&] { return (icon = trayIcon()).has_value() || !app_->running(); }, 60s) || !icon) {
        ADD_FAILURE() << "no viewable tray item to click; the application " << (app_->running() ? "runs" : "has ended");
        return std::nullopt;
    }
    // A click toggles the panel: click again only when the first one was not
    // taken at all, after a generous wait (a loaded machine draws slowly).
    std::optional<Rect> shown;
    for (int attempt = 0; attempt < 2 && !shown; ++attempt) {
        click(*icon);
        eventually([&] { return (shown = panel()).has_value(); }, 30s);
    }
    if (!shown) {
        ADD_FAILURE() << "the panel did not show after two clicks on the tray item at " << icon->x << "," << icon->y
                      << " " << icon->width << "x" << icon->height << "; visible windows of the application: "
                      << windows({"--onlyvisible", "--class", "MorvaneFanControl"}).size() << "; see "
                      << keep(grabScreen(display_, sessionEnvironment_.at("XAUTHORITY")), "panel-missing");
    }
    return shown;
}

QImage DesktopSession::picture(const Rect& area) {
    return grabScreen(display_, sessionEnvironment_.at("XAUTHORITY")).copy(area.x, area.y, area.width, area.height);
}

std::filesystem::path DesktopSession::keep(const QImage& picture, const std::string& name) {
    const auto path = output_ / (name + ".png");
    picture.save(QString::fromStdString(path.string()), "PNG");
    return path;
}

}  // namespace e2e
