#pragma once
// A settings card holding one switch bound to a yes-or-no field of the
// model's settings.

#include <string>

#include "MorvaneFanControl/core/settings/Settings.h"
#include "MorvaneFanControl/ui/kit/Card.h"

namespace morvane {

class AppModel;
class SwitchRow;

class SettingSwitchCard : public Card {
public:
    // The switch is named name and shows the title and detail texts.
    SettingSwitchCard(AppModel& model, const char* name, const std::string& title, const std::string& detail,
                      bool Settings::*field, QWidget* parent = nullptr);

    // Shows the setting again.
    void refresh();

private:
    SwitchRow* row_;
};

}  // namespace morvane
