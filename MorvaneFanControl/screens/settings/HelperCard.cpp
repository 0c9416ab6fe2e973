/*
 * Shows the privileged helper on the settings page and drives its install and removal. The
 * constructor lays out a fixed set of widgets once. refresh then reads the client's state, status,
 * last error, older version and installing flag, and only shows, hides, retitles or enables those
 * widgets. The pill row alone is rebuilt, and only when the list from settingspage::helperPills
 * differs from the one last shown. Button titles, emphasis and visibility come from
 * settingspage::helperButtons.
 */
#include "MorvaneFanControl/screens/settings/HelperCard.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <chrono>

#include "MorvaneFanControl/core/helper/HelperClient.h"
#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/common/Page.h"
#include "MorvaneFanControl/screens/common/Texts.h"
#include "MorvaneFanControl/screens/settings/SettingsContent.h"
#include "MorvaneFanControl/screens/settings/SettingsRows.h"
#include "MorvaneFanControl/ui/kit/Label.h"
#include "MorvaneFanControl/ui/kit/MorvaneButtonStyle.h"
#include "MorvaneFanControl/ui/kit/Pill.h"
#include "MorvaneFanControl/ui/kit/SectionTitle.h"
#include "Quellis/l10n/L10n.h"
#include "Quellis/protocol/HelperInfo.h"

namespace morvane {

using texts::q;

// The error line, the update line and the install button start with no text; refresh fills them,
// so the card must be refreshed before it reads right.
HelperCard::HelperCard(HelperClient& helper, QWidget* parent)
    : Card(16, nullptr, parent),
      helper_(helper),
      title_(new SectionTitle("Helper")),
      pills_(new QWidget),
      pillRow_(new QHBoxLayout(pills_)),
      error_(settingspage::smallText({}, Theme::hex(Palette::Field::accent2))),
      update_(settingspage::smallText({}, Theme::tideText())),
      install_(new MorvaneButton({}, true)),
      uninstall_(new MorvaneButton(q(L10n::text("settings.uninstall")), false)) {
    setObjectName("settings.helperCard");
    // As tall as its wrapped text needs at the width it is given: a card no
    // taller than its one-line size would cut the text's second line.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    contentLayout()->setSpacing(10);
    title_->setObjectName("settings.helperTitle");
    contentLayout()->addWidget(title_);
    // The explanation is filled in with the helper's watchdog seconds and fuse temperature as
    // whole numbers.
    contentLayout()->addWidget(settingspage::smallText(
        L10n::text("settings.helperText", {{"seconds", static_cast<std::int64_t>(HelperInfo::watchdogSeconds)},
                                           {"temp", static_cast<std::int64_t>(HelperInfo::fuseCelsius)}}),
        Theme::hex(Palette::Field::muted)));
    pills_->setObjectName("settings.helperPills");
    pillRow_->setContentsMargins(0, 0, 0, 0);
    pillRow_->setSpacing(8);
    contentLayout()->addWidget(pills_);
    error_->setObjectName("settings.helperError");
    contentLayout()->addWidget(error_);
    update_->setObjectName("settings.helperUpdate");
    contentLayout()->addWidget(update_);

    auto* buttons = new QHBoxLayout;
    install_->setObjectName("settings.install");
    uninstall_->setObjectName("settings.uninstall");
    // Install and reinstall make the same call with two empty arguments; only the button's title,
    // set in refresh, differs.
    connect(install_, &QPushButton::clicked, this, [this] { helper_.run({}, {}); });
    connect(uninstall_, &QPushButton::clicked, this, [this] { uninstall(); });
    buttons->addWidget(install_);
    buttons->addWidget(uninstall_);
    buttons->addStretch();
    contentLayout()->addLayout(buttons);
}

void HelperCard::refresh() {
    const HelperClient::State& state = helper_.state();
    title_->setDetail(q(state.title()));

    const std::optional<HelperStatus>& status = helper_.status();
    // While the helper has reported no status, the row is hidden and pills stays none, so
    // shownPills_ becomes none too.
    pills_->setVisible(status.has_value());
    std::optional<std::vector<settingspage::PillSpec>> pills;
    if (status) pills = settingspage::helperPills(*status, std::chrono::system_clock::now());
    // Comparing with the pills already shown spares recreating widgets on every announcement.
    // Because now is passed each time, the fuse pill still drops at the first refresh after its
    // time has passed.
    if (pills != shownPills_) {
        shownPills_ = std::move(pills);
        deleteLayout(pillRow_);
        for (const settingspage::PillSpec& spec : shownPills_.value_or(std::vector<settingspage::PillSpec>{}))
            pillRow_->addWidget(new Pill(
                q(spec.text), spec.symbol,
                spec.tint == settingspage::Tint::tide ? Theme::tideText() : Theme::hex(Palette::Field::accent2)));
        if (shownPills_) pillRow_->addStretch();
    }

    error_->setVisible(helper_.lastError().has_value());
    if (helper_.lastError()) texts::set(error_, *helper_.lastError());
    update_->setVisible(helper_.olderVersion().has_value());
    if (helper_.olderVersion())
        texts::set(update_, L10n::text("helper.updateAvailable", {{"version", *helper_.olderVersion()}}));

    // Example: ready, not older and not installing gives the reinstall title, a non-primary
    // install button, uninstall shown, and both buttons enabled.
    const settingspage::HelperButtons buttons = settingspage::helperButtons(
        state.kind() == HelperClient::State::Case::ready, state.kind() == HelperClient::State::Case::missing,
        helper_.olderVersion().has_value(), helper_.installing());
    texts::set(install_, buttons.installTitle);
    install_->setPrimary(buttons.installPrimary);
    install_->setEnabled(buttons.enabled);
    uninstall_->setVisible(buttons.showUninstall);
    uninstall_->setEnabled(buttons.enabled);
}

void HelperCard::uninstall() { helper_.uninstall(); }

}  // namespace morvane
