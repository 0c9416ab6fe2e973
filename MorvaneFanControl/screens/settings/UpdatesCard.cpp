/*
 * Builds the settings card for updates and keeps it in step with the updater. The constructor lays
 * out, top to bottom, the section title with the running version and build, a state line, a block
 * for an offered release with its install button, the automatic-update switch and the check-now
 * button. Refresh asks settingspage::updateState what to show and shows or hides those parts to
 * match. The switch reads and writes the model's autoUpdate setting through settingspage::assign.
 */
#include "MorvaneFanControl/screens/settings/UpdatesCard.h"

#include <QVBoxLayout>

#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/core/update/Updater.h"
#include "MorvaneFanControl/screens/common/LineLimitedLabel.h"
#include "MorvaneFanControl/screens/common/Page.h"
#include "MorvaneFanControl/screens/common/Texts.h"
#include "MorvaneFanControl/screens/settings/SettingsRows.h"
#include "MorvaneFanControl/screens/settings/UpdateState.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/Label.h"
#include "MorvaneFanControl/ui/kit/MorvaneButtonStyle.h"
#include "MorvaneFanControl/ui/kit/SectionTitle.h"
#include "MorvaneFanControl/ui/kit/SwitchRow.h"
#include "Quellis/l10n/L10n.h"

namespace morvane {

using texts::q;

UpdatesCard::UpdatesCard(AppModel& model, Updater& updater, QWidget* parent)
    : Card(16, nullptr, parent),
      updater_(updater),
      line_(new Label({}, kit::systemFont(12), Theme::hex(Palette::Field::muted))),
      available_(new QWidget),
      availableTitle_(new Label({}, kit::systemFont(13, QFont::Medium), Theme::hex(Palette::Field::text))),
      notes_(new QVBoxLayout),
      autoUpdate_(new SwitchRow(q(L10n::text("settings.autoUpdate")), q(L10n::text("settings.autoUpdateDetail")),
                                {[&model] { return model.settings().autoUpdate; },
                                 [&model](const bool& on) {
                                     // Each flip of the switch is one assignment of the model's
                                     // settings that changes only autoUpdate.
                                     settingspage::assign(model, [&](Settings& settings) { settings.autoUpdate = on; });
                                 }})),
      checkNow_(new MorvaneButton(q(L10n::text("settings.checkNow")), false)) {
    setObjectName("settings.updatesCard");
    contentLayout()->setSpacing(10);
    contentLayout()->addWidget(
        new SectionTitle(q(L10n::text("settings.updates")),
                         q(L10n::text("settings.versionDetail",
                                      {{"version", Updater::currentVersion()}, {"build", Updater::currentBuild()}}))));
    line_->setObjectName("settings.updateLine");
    line_->setWordWrap(true);
    contentLayout()->addWidget(line_);

    available_->setObjectName("settings.available");
    auto* availableColumn = new QVBoxLayout(available_);
    availableColumn->setContentsMargins(0, 0, 0, 0);
    availableColumn->setSpacing(10);
    availableTitle_->setObjectName("settings.newVersion");
    availableColumn->addWidget(availableTitle_);
    notes_->setSpacing(2);
    availableColumn->addLayout(notes_);
    auto* installRestart = new MorvaneButton(q(L10n::text("settings.installRestart")), true);
    installRestart->setObjectName("settings.installRestart");
    // The install button sits inside available_, so it can be seen only while a release is
    // offered.
    connect(installRestart, &QPushButton::clicked, this, [this] { updater_.install(); });
    availableColumn->addWidget(installRestart, 0, Qt::AlignLeft);
    contentLayout()->addWidget(available_);

    autoUpdate_->setObjectName("settings.autoUpdate");
    contentLayout()->addWidget(autoUpdate_);
    checkNow_->setObjectName("settings.checkNow");
    connect(checkNow_, &QPushButton::clicked, this, [this] { updater_.check(true); });
    contentLayout()->addWidget(checkNow_, 0, Qt::AlignLeft);
}

void UpdatesCard::refresh() {
    // The switch reads the setting again, so it follows a change of autoUpdate made anywhere else.
    autoUpdate_->refresh();
    const settingspage::UpdateState state = settingspage::updateState(updater_.phase(), updater_.release());
    line_->setVisible(state.line.has_value());
    if (state.line) texts::set(line_, *state.line);
    // The colour is set on every refresh, so a line that follows a failure turns muted again.
    line_->setColor(Theme::hex(state.failure ? Palette::Field::accent2 : Palette::Field::muted));
    available_->setVisible(state.available.has_value());
    // Without an offered release the title and notes keep their old text and are only hidden.
    if (state.available) {
        texts::set(availableTitle_, state.available->title);
    }
    // Laid out once for each list of notes, not at every refresh.
    if (state.available && state.available->notes != shownNotes_) {
        shownNotes_ = state.available->notes;
        // The old labels go before the new ones are added, so the column holds exactly the current
        // list.
        deleteLayout(notes_);
        for (const std::string& note : state.available->notes) {
            // A note of one long word wraps anywhere, in at most two lines.
            auto* line = new LineLimitedLabel(2, kit::systemFont(11), Theme::hex(Palette::Field::muted));
            line->setText(q(note));
            line->setObjectName("settings.note");
            notes_->addWidget(line);
        }
    }
    // Shown in every phase except available, as updateState decides.
    checkNow_->setVisible(state.checkNow);
}

}  // namespace morvane
