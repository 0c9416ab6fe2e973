#pragma once
// Keeps the one main window: builds it on demand, reports whether it can be
// seen, saves and restores its frame, and drops it again after it closed, so
// that every opening after a close starts afresh.
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string_view>

#include "MorvaneFanControl/core/support/UserDefaults.h"
#include "MorvaneFanControl/screens/windows/ActivationPolicy.h"
#include "MorvaneFanControl/screens/windows/MainWindow.h"

namespace morvane {

class MainWindowController : public QObject {
    Q_OBJECT
public:
    // The user-defaults key the window's frame is stored under.
    static constexpr std::string_view frameAutosaveName = "MorvaneFanControlMain";

    struct Hooks {
        // A fresh root view for a new window.
        std::function<QWidget*()> makeContent;
        // The "main" watcher: on while the window can be seen.
        std::function<void(bool)> setWatching;
        // The window's background colour.
        std::function<QColor()> background;
    };

    MainWindowController(Hooks hooks, UserDefaults defaults, QObject* parent = nullptr);
    ~MainWindowController() override;

    // Builds the window when there is none, shows it in front and activates it.
    void showMain();
    // The window while it exists.
    MainWindow* window() const { return window_.get(); }
    ActivationPolicy activationPolicy() const { return policy_; }
    void setActivationPolicy(ActivationPolicy policy) { policy_ = policy; }
    // True when there is no window or it is not visible (the updater's test).
    bool windowClosed() const;
    // Stores the window's frame under the autosave name (when there is a window).
    void saveFrame();

private:
    void build();
    void windowWillClose();
    void releaseWindow();
    void reportVisibility();

    Hooks hooks_;
    UserDefaults defaults_;
    std::unique_ptr<MainWindow> window_;
    QMetaObject::Connection visibilityObserver_;
    ActivationPolicy policy_ = ActivationPolicy::accessory;
};

}  // namespace morvane
