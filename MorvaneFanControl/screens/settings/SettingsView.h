#pragma once
// The main window's settings section: the menu bar, the look, the helper,
// updates, notifications, help, telemetry and the about card on one page.
// Every change of a setting is one assignment of the model's settings.

#include <QUrl>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "MorvaneFanControl/screens/common/Page.h"

class QHBoxLayout;
class QVBoxLayout;

namespace morvane {

class AppModel;
class HelperClient;
class Label;
class MorvaneButton;
class Picker;
class SectionTitle;
class SegmentedControl;
class SwitchRow;
class ThemeSwatch;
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
    // Gives the fans back to macOS, then removes the helper.
    void uninstallHelper();
    // Opens the bundle resource name.ext; nothing when it does not exist.
    void openResource(const std::string& name, const std::string& ext);

private:
    void build();
    void buildMenuBarCard();
    void buildLookCard();
    void buildHelperCard();
    void buildUpdatesCard();
    void buildHelpCard();
    void buildAboutCard();
    void refreshHelper();
    void refreshUpdates();

    AppModel& model_;
    HelperClient& helper_;
    Updater& updater_;
    Opener opener_;
    bool loginItem_;
    std::optional<std::string> loginError_;
    std::string builtLanguage_;

    Picker* menuBar_ = nullptr;
    Picker* sensor_ = nullptr;
    Picker* language_ = nullptr;
    SwitchRow* login_ = nullptr;
    Label* loginErrorText_ = nullptr;
    std::vector<ThemeSwatch*> swatches_;
    SegmentedControl* appearanceChoice_ = nullptr;
    Label* darkOnly_ = nullptr;
    SectionTitle* helperTitle_ = nullptr;
    QWidget* pills_ = nullptr;
    QHBoxLayout* pillRow_ = nullptr;
    Label* helperError_ = nullptr;
    Label* helperUpdate_ = nullptr;
    MorvaneButton* install_ = nullptr;
    MorvaneButton* uninstall_ = nullptr;
    Label* updateLine_ = nullptr;
    QWidget* available_ = nullptr;
    Label* availableTitle_ = nullptr;
    QVBoxLayout* notes_ = nullptr;
    MorvaneButton* checkNow_ = nullptr;
    std::vector<SwitchRow*> switches_;
};

}  // namespace morvane
