#pragma once
// The settings card of the menu bar: what the menu-bar item shows, its
// sensor, the language and the login item, each change assigned to the
// model's settings.

#include <optional>
#include <string>

#include "MorvaneFanControl/ui/kit/Binding.h"
#include "MorvaneFanControl/ui/kit/Card.h"

namespace morvane {

class AppModel;
class Label;
class Picker;
class SwitchRow;

class MenuBarCard : public Card {
public:
    // login reads and sets the login item; its owner keeps the system's answer.
    MenuBarCard(AppModel& model, Binding<bool> login, QWidget* parent = nullptr);

    // Shows the model's settings again, and the login item's error when there is one.
    void refresh(const std::optional<std::string>& loginError);

private:
    AppModel& model_;
    Picker* menuBar_;
    Picker* sensor_;
    Picker* language_;
    SwitchRow* login_;
    Label* loginErrorText_;
};

}  // namespace morvane
