#pragma once
// The main window's rules section: the master switch of the automatic rules,
// the profiles for mains power and battery, the per-application rules and the
// hot-key switch. Every change assigns the whole settings record on the model.

#include <QPixmap>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MorvaneFanControl/screens/common/Page.h"
#include "MorvaneFanControl/screens/common/Picker.h"
#include "MorvaneFanControl/screens/rules/AppBundles.h"
#include "MorvaneFanControl/screens/rules/RuleEditing.h"
#include "Quellis/rules/ProfileRules.h"

class QMenu;
class QPushButton;
class QVBoxLayout;

namespace morvane {

class AppModel;
class Card;
class FilePanel;
class SectionTitle;
class SwitchRow;
struct Settings;

class RulesView : public Page {
public:
    // panels: the open panel for "rules.pickApp"; null shows QFileDialog.
    RulesView(AppModel& model, FilePanel* panels = nullptr, rules::AppSource apps = rules::AppSource::machine(),
              QWidget* parent = nullptr);
    ~RulesView() override;

    // Shows the model's settings again; called on every announcement.
    void refresh();

    // The applications the add menu offers now.
    std::vector<rules::RunningApp> runningApps() const;
    void add(const std::string& bundleID, const std::string& name);
    void pickApp();
    // The add menu, filled as it is when it opens.
    QMenu* addMenu() const { return addMenu_; }

    // The first option ("rules.noChange", none), then every profile by its display name.
    static std::vector<Picker::Option> profileOptions(const Settings& settings, bool noChange);

private:
    void build();
    void showRules();
    void fillAddMenu();
    void assignRules(const ProfileRules& rules);
    QWidget* profilePicker(const std::string& title, Picker*& picker, bool battery);
    QWidget* ruleRow(const ProfileRules::AppRule& rule);

    AppModel& model_;
    std::unique_ptr<FilePanel> ownPanels_;
    FilePanel& panels_;
    rules::AppSource apps_;
    std::string builtLanguage_;

    SwitchRow* auto_ = nullptr;
    Card* powerCard_ = nullptr;
    SectionTitle* powerTitle_ = nullptr;
    Picker* onPower_ = nullptr;
    Picker* onBattery_ = nullptr;
    Card* appsCard_ = nullptr;
    QVBoxLayout* ruleRows_ = nullptr;
    std::vector<ProfileRules::AppRule> shownRules_;
    std::vector<Picker::Option> shownOptions_;
    QPushButton* addRunning_ = nullptr;
    QMenu* addMenu_ = nullptr;
    SwitchRow* hotKey_ = nullptr;
    // Icons by bundle identifier, looked up once per row set.
    std::map<std::string, QPixmap> icons_;
};

}  // namespace morvane
