/*
 * Builds the settings card of the look: a grid with one swatch per AppTheme case, and a row where
 * the appearance choice and a dark-only note sit side by side. Each click copies the model's
 * settings, changes one field and assigns the copy back through settingspage::assign, so the card
 * holds no choice of its own. refresh marks the swatch whose theme equals the settings' theme and
 * shows either the choice or the note.
 */
#include "MorvaneFanControl/screens/settings/LookCard.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/common/AdaptiveGrid.h"
#include "MorvaneFanControl/screens/common/Texts.h"
#include "MorvaneFanControl/screens/settings/SettingsRows.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/Label.h"
#include "MorvaneFanControl/ui/kit/SectionTitle.h"
#include "MorvaneFanControl/ui/kit/SegmentedChoice.h"
#include "MorvaneFanControl/ui/kit/ThemeSwatch.h"
#include "Quellis/l10n/L10n.h"

namespace morvane {

using texts::q;

LookCard::LookCard(AppModel& model, QWidget* parent) : Card(16, nullptr, parent), model_(model) {
    setObjectName("settings.lookCard");
    contentLayout()->setSpacing(12);
    contentLayout()->addWidget(new SectionTitle(q(L10n::text("settings.look"))));
    auto* grid = new AdaptiveGrid(150, 10, 10);
    grid->setObjectName("settings.themes");
    for (AppTheme theme : AppTheme::allCases) {
        // Each swatch captures its own theme by value, so a click sets exactly that theme.
        auto* swatch = new ThemeSwatch(theme, false, [this, theme] {
            settingspage::assign(model_, [&](Settings& settings) { settings.theme = theme; });
        });
        swatch->setObjectName(q("settings.theme." + std::string(theme.id())));
        swatches_.push_back(swatch);
        grid->addItem(swatch);
    }
    contentLayout()->addWidget(grid);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(
        new Label(q(L10n::text("settings.appearance")), kit::systemFont(13), Theme::hex(Palette::Field::text)));
    row->addStretch();
    darkOnly_ = settingspage::smallText(L10n::text("settings.darkOnly"), Theme::hex(Palette::Field::muted));
    // Unlike the other small texts, this note does not wrap, so it stays on one line beside the
    // choice.
    darkOnly_->setWordWrap(false);
    darkOnly_->setObjectName("settings.darkOnly");
    auto* choice = new SegmentedChoice<AppAppearance>(
        {{AppAppearance::system, q(L10n::text("appearance.system"))},
         {AppAppearance::light, q(L10n::text("appearance.light"))},
         {AppAppearance::dark, q(L10n::text("appearance.dark"))}},
        {[this] { return model_.settings().appearance; },
         [this](const AppAppearance& appearance) {
             settingspage::assign(model_, [&](Settings& settings) { settings.appearance = appearance; });
         }});
    choice->setObjectName("settings.appearance");
    appearanceChoice_ = choice;
    row->addWidget(darkOnly_);
    row->addWidget(choice);
    contentLayout()->addLayout(row);
}

void LookCard::refresh() {
    const Settings& settings = model_.settings();
    for (ThemeSwatch* swatch : swatches_) swatch->setSelected(swatch->theme() == settings.theme);
    darkOnly_->setVisible(settings.theme.darkOnly());
    // Exactly one of the note and the choice is visible: under a dark-only theme the appearance
    // cannot be picked.
    appearanceChoice_->setVisible(!settings.theme.darkOnly());
    appearanceChoice_->refresh();
}

}  // namespace morvane
