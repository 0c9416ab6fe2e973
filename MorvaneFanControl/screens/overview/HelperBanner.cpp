/*
 * Shows one of two banners from the helper client's state. The install banner carries the state's
 * own title; the update banner names the older version and has a secondary reinstall button.
 * refresh reads the client on construction and on each changed signal, so the banner stays current
 * without other calls. Both symbols sit in the row, and refresh shows only one. The button starts
 * the helper's run unless an installation is already going.
 */
#include "MorvaneFanControl/screens/overview/HelperBanner.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "MorvaneFanControl/core/helper/HelperClient.h"
#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/common/Texts.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/Label.h"
#include "MorvaneFanControl/ui/kit/MorvaneButtonStyle.h"
#include "MorvaneFanControl/ui/kit/SymbolView.h"
#include "Quellis/l10n/L10n.h"

namespace morvane {

HelperBanner::Kind HelperBanner::kind(bool ready, bool unknown, bool olderVersion) {
    // For example, ready with an older version gives update and ready without one gives none. Not
    // ready gives install, unless the state is unknown.
    if (ready) return olderVersion ? Kind::update : Kind::none;
    return unknown ? Kind::none : Kind::install;
}

HelperBanner::HelperBanner(HelperClient& helper, QWidget* parent)
    : Card(16, nullptr, parent),
      helper_(helper),
      installSymbol_(new SymbolView("lock.shield", Theme::hex(Palette::Field::accent), 22)),
      updateSymbol_(new SymbolView("arrow.up.circle", Theme::hex(Palette::Field::accent), 20)),
      title_(new Label({}, kit::displayFont(14, QFont::DemiBold), Theme::hex(Palette::Field::text))),
      text_(new Label({}, kit::systemFont(12), Theme::hex(Palette::Field::muted))),
      button_(new MorvaneButton({}, true)) {
    // The object names let the banner's parts be found by name, for example with findChild.
    setObjectName("helperBanner");
    title_->setObjectName("helperBanner.title");
    text_->setObjectName("helperBanner.text");
    button_->setObjectName("helperBanner.button");
    text_->setWordWrap(true);
    // A failure's title carries the error's own words, which may be long.
    title_->setWordWrap(true);

    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(installSymbol_, 0, Qt::AlignVCenter);
    row->addWidget(updateSymbol_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(title_);
    texts->addWidget(text_);
    row->addLayout(texts, 1);
    row->addWidget(button_, 0, Qt::AlignVCenter);
    contentLayout()->addLayout(row);

    connect(button_, &QPushButton::clicked, this, [this] { install(); });
    connect(&helper_, &HelperClient::changed, this, [this] { refresh(); });
    refresh();
}

void HelperBanner::refresh() {
    const HelperClient::State& state = helper_.state();
    const bool ready = state.kind() == HelperClient::State::Case::ready;
    const bool unknown = state.kind() == HelperClient::State::Case::unknown;
    shown_ = kind(ready, unknown, helper_.olderVersion().has_value());
    // Hidden while none, so the layout gives the card no space.
    setVisible(shown_ != Kind::none);
    if (shown_ == Kind::none) return;

    const bool installing = helper_.installing();
    if (shown_ == Kind::install) {
        installSymbol_->setVisible(true);
        updateSymbol_->setVisible(false);
        title_->setVisible(true);
        texts::set(title_, state.title());
        texts::set(text_, L10n::text("banner.text"));
        texts::set(button_, installing ? L10n::text("helper.installing") : L10n::text("helper.install"));
        button_->setPrimary(true);
    } else {
        installSymbol_->setVisible(false);
        updateSymbol_->setVisible(true);
        // The update banner has no title; its text alone names the older version.
        title_->setVisible(false);
        texts::set(text_, L10n::text("helper.updateAvailable", {{"version", *helper_.olderVersion()}}));
        texts::set(button_, installing ? L10n::text("helper.installing") : L10n::text("settings.reinstall"));
        button_->setPrimary(false);
    }
    // While installing, the button shows the installing text and stays disabled, so no second run
    // can start from it.
    button_->setEnabled(!installing);
}

void HelperBanner::install() {
    // Nothing starts while an installation is already running.
    if (helper_.installing()) return;
    helper_.run({}, {});
}

}  // namespace morvane
