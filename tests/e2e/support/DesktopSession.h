#pragma once
// One desktop session for one test, on private paths: the simulated two-fan
// laptop with the helper installed by the bundle's installer script, the
// private desktop session of scripts/desktop-session (Xvfb with an X authority
// cookie, the openbox window manager, the trayer tray host, a session bus with
// the notification service), a monitor that records what is sent to that
// service, the local web service as the service address, a fresh home, and the
// application from its bundle. Everything it starts stops with the object, the
// application first.

#include <QImage>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/Json.h"
#include "tests/e2e/support/HelperWorld.h"
#include "tests/e2e/support/LocalWebService.h"
#include "tests/e2e/support/Screen.h"

namespace e2e {

class DesktopSession {
public:
    // The settings file the application finds at its first launch, laid over
    // a finished onboarding in English, light appearance, no update checks,
    // no usage data and no hot key; a null value leaves no file at all.
    explicit DesktopSession(const Json& settings = Json::object());
    ~DesktopSession();

    HelperWorld& world() { return world_; }
    morvane::LocalWebService& service() { return *service_; }
    const std::string& display() const { return display_; }
    // DISPLAY, XAUTHORITY, DBUS_SESSION_BUS_ADDRESS and PATH of the session.
    const std::map<std::string, std::string>& sessionEnvironment() const { return sessionEnvironment_; }

    // The application from the bundle; a second call starts it again after
    // the first one ended.
    Process& launch();
    Process& app() { return *app_; }
    // The application started once more while it runs, as the desktop re-opens
    // it: that process hands over to the running one and ends; its exit status.
    int reopen();
    std::string appLog() const;
    // The settings file as the application last wrote it (null when none).
    Json settings() const;
    // Where the application keeps its settings file.
    std::filesystem::path settingsFile() const;
    // What the notification service was sent, as the bus monitor printed it.
    std::string notifications() const;

    // xdotool on this display.
    Result xdotool(const std::vector<std::string>& arguments);
    void click(int x, int y);
    void click(const Rect& area) { click(area.centreX(), area.centreY()); }
    // Key names as xdotool reads them ("ctrl+alt+super+f").
    void key(const std::string& combination);

    // The application's tray icon, its open panel and its main window, when shown.
    std::optional<Rect> trayIcon();
    std::optional<Rect> panel();
    std::optional<Rect> mainWindow();
    // Waits for the tray icon and clicks it; the panel's place once it shows.
    std::optional<Rect> openPanel();

    // What the display shows in the area, and a picture kept in the test's
    // output folder for a person to look at.
    QImage picture(const Rect& area);
    std::filesystem::path keep(const QImage& picture, const std::string& name);
    const std::filesystem::path& output() const { return output_; }

private:
    std::map<std::string, std::string> appEnvironment() const;
    std::vector<Rect> windows(const std::vector<std::string>& search);

    HelperWorld world_;
    testsupport::TemporaryFolder home_;
    std::filesystem::path output_;
    std::unique_ptr<Process> session_;
    std::map<std::string, std::string> sessionEnvironment_;
    std::string display_;
    std::string busAddress_;
    std::unique_ptr<Process> monitor_;
    std::unique_ptr<morvane::LocalWebService> service_;
    std::unique_ptr<Process> app_;
};

}  // namespace e2e
