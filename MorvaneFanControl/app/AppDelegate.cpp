/*
 * Wires the application's lifecycle to the model. The constructor builds the main-window
 * controller from hooks that close over the model. Launch either runs a command-line mode and
 * returns its exit status, or starts the model, the tray item and, when needed, the main window.
 * Termination saves the window frame and stops the model, once. Because model_ is declared before
 * the other members, it is destroyed last and outlives every hook and object that refers to it.
 */
#include "MorvaneFanControl/app/AppDelegate.h"

#include <QCoreApplication>
#include <QPointer>
#include <cstdio>

#include "MorvaneFanControl/app/QuitSignals.h"
#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/core/update/Updater.h"
#include "MorvaneFanControl/screens/modes/RunLaunchMode.h"
#include "MorvaneFanControl/screens/panel/MenuBarItem.h"
#include "MorvaneFanControl/screens/windows/LanguageChange.h"
#include "MorvaneFanControl/screens/windows/MainView.h"
#include "MorvaneFanControl/ui/kit/Environment.h"

namespace morvane {

AppDelegate::AppDelegate(std::unique_ptr<AppModel> model, QObject* parent) : QObject(parent), model_(std::move(model)) {
    // A raw pointer is safe here only because model_ outlives windows_, which holds these hooks.
    AppModel* m = model_.get();
    windows_ = std::make_unique<MainWindowController>(
        MainWindowController::Hooks{
            .makeContent = [m] { return new MainView(*m, AppSection::overview); },
            .setWatching = [m](bool on) { m->setWatching("main", on); },
            .background = [] { return kit::resolve(Theme::hex(Palette::Field::background), nullptr); },
        },
        UserDefaults());
}

AppDelegate::~AppDelegate() = default;

std::optional<int> AppDelegate::applicationWillFinishLaunching(const std::vector<std::string>& arguments) {
    auto mode = LaunchModes::parse(arguments);
    // No mode in the arguments: nullopt tells the caller to go on and start the application.
    if (!mode) return std::nullopt;
    return LaunchModes::run(*mode);
}

void AppDelegate::applicationDidFinishLaunching() {
    windows_->setActivationPolicy(ActivationPolicy::accessory);
    QPointer<AppDelegate> self(this);
    // The updater may call this test at any later time; the QPointer makes it report a closed
    // window once the delegate is gone, instead of touching a destroyed controller.
    model_->updater().setWindowClosed([self] { return !self || self->windows_->windowClosed(); });
    language_ = std::make_unique<LanguageChange>(*model_);
    model_->start();

    const bool tray = MenuBarItem::available();
    if (tray)
        menuBar_ = std::make_unique<MenuBarItem>(*model_, [this] { showMain(); });
    else
        std::fputs("MorvaneFanControl: no tray host on this desktop; the main window stays the way in\n", stderr);
    // The main window opens on a first run, and every time there is no tray item, because it is
    // then the only way in.
    if (!model_->settings().onboardingDone || !tray) showMain();
}

void AppDelegate::applicationWillTerminate() {
    // Both aboutToQuit and the code after the event loop in main call this; the flag makes the
    // frame save and model stop happen just once.
    if (terminated_) return;
    terminated_ = true;
    windows_->saveFrame();
    model_->stop();
}

void AppDelegate::quitOn(QuitSignals& quitSignals) {
    connect(&quitSignals, &QuitSignals::quitRequested, this, [] { QCoreApplication::quit(); });
    // The guarded pointer makes the test answer false once the QuitSignals object is destroyed,
    // without calling into it.
    model_->setQuitAsked([source = QPointer<QuitSignals>(&quitSignals)] { return source && source->pending(); });
}

bool AppDelegate::applicationShouldHandleReopen() {
    showMain();
    return true;
}

void AppDelegate::showMain() { windows_->showMain(); }

}  // namespace morvane
