#pragma once
// What the settings cards share: a small wrapping text, a labelled row with
// a picker, and one change of the model's settings.

#include <string>
#include <utility>

#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/core/theme/ThemeColor.h"

class QHBoxLayout;

namespace morvane {

class Label;
class Picker;

namespace settingspage {

// Text in the small system font, wrapping.
Label* smallText(const std::string& text, Color color);

// A row label with the title, a flexible space and the picker.
QHBoxLayout* pickerRow(const std::string& title, Picker* picker);

// Changes a copy of the model's settings and assigns it in one step.
template <typename Change>
void assign(AppModel& model, Change&& change) {
    Settings settings = model.settings();
    std::forward<Change>(change)(settings);
    model.setSettings(std::move(settings));
}

}  // namespace settingspage
}  // namespace morvane
