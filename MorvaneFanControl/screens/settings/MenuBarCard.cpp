/*
 * Builds the settings card of the menu bar: pickers for what the menu-bar item shows, for its
 * sensor group and for the language, then the login-item switch and a line for its error. Each
 * picker's callback turns the chosen id back into a value and assigns it to a copy of the model's
 * settings. refresh rebuilds each picker's options from the value types' cases and the language
 * entries, and marks the current setting. The login switch reads and writes through the binding
 * its owner passes in.
 */
#include "MorvaneFanControl/screens/settings/MenuBarCard.h"

#include <QVBoxLayout>
#include <vector>

#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/common/Picker.h"
#include "MorvaneFanControl/screens/common/Texts.h"
#include "MorvaneFanControl/screens/settings/SettingsContent.h"
#include "MorvaneFanControl/screens/settings/SettingsRows.h"
#include "MorvaneFanControl/ui/kit/Label.h"
#include "MorvaneFanControl/ui/kit/SectionTitle.h"
#include "MorvaneFanControl/ui/kit/SwitchRow.h"
#include "Quellis/l10n/L10n.h"

namespace morvane {

using texts::q;

MenuBarCard::MenuBarCard(AppModel& model, Binding<bool> login, QWidget* parent)
    : Card(16, nullptr, parent),
      model_(model),
      menuBar_(new Picker(220,
                          [this](const std::optional<std::string>& id) {
                              // An id that is none, or that MenuBarDisplay::from does not
                              // recognise, changes nothing; only a known display is written.
                              if (const auto display = id ? MenuBarDisplay::from(*id) : std::nullopt)
                                  settingspage::assign(model_,
                                                       [&](Settings& settings) { settings.menuBar = *display; });
                          })),
      sensor_(new Picker(220,
                         [this](const std::optional<std::string>& id) {
                             if (const auto group = id ? SensorGroup::from(*id) : std::nullopt)
                                 settingspage::assign(model_,
                                                      [&](Settings& settings) { settings.menuBarSensor = *group; });
                         })),
      language_(new Picker(220,
                           [this](const std::optional<std::string>& code) {
                               // Unlike the other two pickers, the language picker stores the code
                               // as it comes, including none, which the language entries use to
                               // mean following the system.
                               settingspage::assign(model_, [&](Settings& settings) { settings.language = code; });
                           })),
      login_(new SwitchRow(q(L10n::text("settings.login")), std::nullopt, std::move(login))),
      loginErrorText_(settingspage::smallText({}, Theme::hex(Palette::Field::accent2))) {
    setObjectName("settings.menuBarCard");
    contentLayout()->setSpacing(12);
    contentLayout()->addWidget(new SectionTitle(q(L10n::text("settings.menuBar"))));
    menuBar_->setObjectName("settings.show");
    sensor_->setObjectName("settings.sensor");
    language_->setObjectName("settings.language");
    contentLayout()->addLayout(settingspage::pickerRow(L10n::text("settings.show"), menuBar_));
    contentLayout()->addLayout(settingspage::pickerRow(L10n::text("profiles.sensor"), sensor_));
    contentLayout()->addLayout(settingspage::pickerRow(L10n::text("settings.language"), language_));
    login_->setObjectName("settings.login");
    contentLayout()->addWidget(login_);
    loginErrorText_->setObjectName("settings.loginError");
    contentLayout()->addWidget(loginErrorText_);
}

void MenuBarCard::refresh(const std::optional<std::string>& loginError) {
    const Settings& settings = model_.settings();
    std::vector<Picker::Option> displays;
    // The options list every case in allCases order as an id and title pair; the current setting
    // is marked by its id.
    for (MenuBarDisplay display : MenuBarDisplay::allCases)
        displays.push_back({std::string(display.id()), display.title()});
    menuBar_->show(displays, std::string(settings.menuBar.id()));
    std::vector<Picker::Option> groups;
    for (SensorGroup group : SensorGroup::allCases) groups.push_back({std::string(group.id()), group.title()});
    sensor_->show(groups, std::string(settings.menuBarSensor.id()));
    std::vector<Picker::Option> languages;
    for (const settingspage::LanguageEntry& entry : settingspage::languageEntries())
        languages.push_back({entry.code, entry.label});
    // settings.language may be none, which matches the first entry, the one that follows the
    // system.
    language_->show(languages, settings.language);

    login_->refresh();
    // The error line is visible only while loginError holds a value; when it is hidden, its old
    // text is left in place.
    loginErrorText_->setVisible(loginError.has_value());
    if (loginError) texts::set(loginErrorText_, *loginError);
}

}  // namespace morvane
