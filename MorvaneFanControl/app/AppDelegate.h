#pragma once
// The application delegate: owns the one model, runs a command-line mode
// instead of the application when one is asked for, starts the model after
// launch, keeps the menu-bar item and the main window, and stops the model on
// termination.
#include <QObject>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MorvaneFanControl/screens/windows/MainWindowController.h"

namespace morvane {

class AppModel;
class LanguageChange;
class MenuBarItem;
class QuitSignals;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(std::unique_ptr<AppModel> model, QObject* parent = nullptr);
    ~AppDelegate() override;

    AppModel& model() const { return *model_; }
    MainWindowController& windows() const { return *windows_; }
    MenuBarItem* menuBar() const { return menuBar_.get(); }

    // Runs the mode the arguments ask for; its exit status when one ran.
    std::optional<int> applicationWillFinishLaunching(const std::vector<std::string>& arguments);
    // Start-up after launch: menu-bar presence, the updater's window test, the
    // model, the tray item, and the main window on a first run (or without a
    // tray host).
    void applicationDidFinishLaunching();
    // model.stop(): the fans go back to macOS.
    void applicationWillTerminate();
    // A quit signal ends the event loop, and work that holds the loop (an
    // import) stops between its steps for it.
    void quitOn(QuitSignals& quitSignals);
    // Closing the main window never ends the application.
    static constexpr bool applicationShouldTerminateAfterLastWindowClosed() { return false; }
    // Starting the application again while it runs shows the main window.
    bool applicationShouldHandleReopen();
    void showMain();

private:
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<MainWindowController> windows_;
    std::unique_ptr<MenuBarItem> menuBar_;
    std::unique_ptr<LanguageChange> language_;
    bool terminated_ = false;
};

}  // namespace morvane
