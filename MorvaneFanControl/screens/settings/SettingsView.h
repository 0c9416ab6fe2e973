#pragma once
// The main window's settings section: the menu bar, the look, the helper,
// updates, notifications, help, telemetry and the about card on one page.
// Every change of a setting is one assignment of the model's settings.

#include <QUrl>
#include <functional>
#include <optional>
#include <string>

#include "MorvaneFanControl/screens/common/Page.h"

namespace morvane {

class AboutCard;
class AppModel;
class HelperCard;
class HelperClient;
class LookCard;
class MenuBarCard;
class SettingSwitchCard;
class UpdatesCard;
class Updater;

class SettingsView : public Page {
public:
    // Opens a file or link with the user's default application.
    using Opener = std::function<void(const QUrl&)>;

    SettingsView(AppModel& model, HelperClient& helper, Updater& updater, Opener opener = {},
                 QWidget* parent = nullptr);

    // Shows the model's, the helper's and the updater's state again.
    void refresh();

    // The login-item switch: registers or unregisters, then shows the system's answer.
    void setLoginItem(bool on);
    bool loginItem() const { return loginItem_; }
    const std::optional<std::string>& loginError() const { return loginError_; }

private:
    void build();
    void rebuildInPlace();

    AppModel& model_;
    HelperClient& helper_;
    Updater& updater_;
    Opener opener_;
    bool loginItem_;
    std::optional<std::string> loginError_;
    std::string builtLanguage_;

    MenuBarCard* menuBar_ = nullptr;
    LookCard* look_ = nullptr;
    HelperCard* helperCard_ = nullptr;
    UpdatesCard* updates_ = nullptr;
    SettingSwitchCard* notifications_ = nullptr;
    SettingSwitchCard* telemetry_ = nullptr;
};

}  // namespace morvane
