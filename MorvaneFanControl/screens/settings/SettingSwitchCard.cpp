/*
 * One card with one switch, bound to a bool member of Settings through a pointer to member, so a
 * single class serves every yes-or-no setting. The switch reads model.settings().*field and writes
 * through settingspage::assign; refresh only asks the row to read again.
 */
#include "MorvaneFanControl/screens/settings/SettingSwitchCard.h"

#include <QVBoxLayout>

#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/screens/common/Texts.h"
#include "MorvaneFanControl/screens/settings/SettingsRows.h"
#include "MorvaneFanControl/ui/kit/SwitchRow.h"

namespace morvane {

using texts::q;

SettingSwitchCard::SettingSwitchCard(AppModel& model, const char* name, const std::string& title,
                                     const std::string& detail, bool Settings::*field, QWidget* parent)
    : Card(16, nullptr, parent),
      row_(new SwitchRow(q(title), q(detail),
                         {[&model, field] { return model.settings().*field; },
                          [&model, field](const bool& on) {
                              settingspage::assign(model, [&](Settings& settings) { settings.*field = on; });
                          }})) {
    row_->setObjectName(name);
    contentLayout()->addWidget(row_);
}

void SettingSwitchCard::refresh() { row_->refresh(); }

}  // namespace morvane
