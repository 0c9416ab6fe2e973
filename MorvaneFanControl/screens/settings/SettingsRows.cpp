/*
 * Small widget builders shared by the settings cards. Each returns a new object with no parent,
 * for the caller to place in its own layout.
 */
#include "MorvaneFanControl/screens/settings/SettingsRows.h"

#include <QHBoxLayout>

#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/common/Picker.h"
#include "MorvaneFanControl/screens/common/Texts.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/Label.h"

namespace morvane::settingspage {

Label* smallText(const std::string& text, Color color) {
    auto* label = new Label(texts::q(text), kit::systemFont(11), std::move(color));
    label->setWordWrap(true);
    return label;
}

QHBoxLayout* pickerRow(const std::string& title, Picker* picker) {
    auto* row = new QHBoxLayout;
    // The title uses the 13-point system font and the text colour, like the appearance row's label
    // in LookCard.
    row->addWidget(new Label(texts::q(title), kit::systemFont(13), Theme::hex(Palette::Field::text)));
    row->addStretch();
    row->addWidget(picker);
    return row;
}

}  // namespace morvane::settingspage
