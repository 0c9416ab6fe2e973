#pragma once
// A settings card holding one switch bound to a yes-or-no field of the
// model's settings.

#include "MorvaneFanControl/core/settings/Settings.h"
#include "MorvaneFanControl/ui/kit/Card.h"

namespace morvane {

class AppModel;
class SwitchRow;

class SettingSwitchCard : public Card {
public:
    // The switch is named name; its title and detail are the texts of the two keys.
    SettingSwitchCard(AppModel& model, const char* name, const char* titleKey, const char* detailKey,
                      bool Settings::*field, QWidget* parent = nullptr);

    // Shows the setting again.
    void refresh();

private:
    SwitchRow* row_;
};

}  // namespace morvane
