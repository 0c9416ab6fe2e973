/*
 * The settings page: a scrolling column of cards built in one pass and refreshed whenever the
 * model, the helper client or the updater announces a change. refresh hands each card its data.
 * When the current language differs from the one the page was built in, it instead rebuilds every
 * card, keeping the language picker at the same place on screen and keeping its focus. The login
 * item's state and last error are held here, read from LoginItem at construction and after each
 * change.
 */
#include "MorvaneFanControl/screens/settings/SettingsView.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QVBoxLayout>

#include "MorvaneFanControl/core/helper/HelperClient.h"
#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/core/services/LoginItem.h"
#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/core/update/Updater.h"
#include "MorvaneFanControl/screens/common/Texts.h"
#include "MorvaneFanControl/screens/settings/AboutCard.h"
#include "MorvaneFanControl/screens/settings/HelpCard.h"
#include "MorvaneFanControl/screens/settings/HelperCard.h"
#include "MorvaneFanControl/screens/settings/LookCard.h"
#include "MorvaneFanControl/screens/settings/MenuBarCard.h"
#include "MorvaneFanControl/screens/settings/SettingSwitchCard.h"
#include "MorvaneFanControl/screens/settings/UpdatesCard.h"
#include "MorvaneFanControl/screens/update/EULA.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/Label.h"
#include "Quellis/l10n/L10n.h"

namespace morvane {

namespace {

bool loginItemEnabled() { return LoginItem::status() == LoginItem::Status::enabled; }

}  // namespace

SettingsView::SettingsView(AppModel& model, HelperClient& helper, Updater& updater, Opener opener, QWidget* parent)
    : Page(16, 22, parent),
      model_(model),
      helper_(helper),
      updater_(updater),
      opener_(opener ? std::move(opener) : Opener(EULA::desktopOpener())),
      loginItem_(loginItemEnabled()) {
    setObjectName("settings");
    build();
    connect(&model_, &AppModel::changed, this, [this] { refresh(); });
    connect(&helper_, &HelperClient::changed, this, [this] { refresh(); });
    connect(&updater_, &Updater::changed, this, [this] { refresh(); });
}

void SettingsView::build() {
    // clearColumn removes the previous cards so that build can run again on a rebuild;
    // builtLanguage_ records the language the new cards are made in.
    clearColumn();
    builtLanguage_ = L10n::current();

    auto* title = new Label(texts::q(L10n::text("nav.settings")), kit::displayFont(24, QFont::Bold),
                            Theme::hex(Palette::Field::text));
    title->setObjectName("settings.title");
    column()->addWidget(title);

    menuBar_ = new MenuBarCard(model_, {[this] { return loginItem_; }, [this](const bool& on) { setLoginItem(on); }});
    column()->addWidget(menuBar_);
    look_ = new LookCard(model_);
    column()->addWidget(look_);
    helperCard_ = new HelperCard(helper_);
    column()->addWidget(helperCard_);
    updates_ = new UpdatesCard(model_, updater_);
    column()->addWidget(updates_);
    notifications_ = new SettingSwitchCard(model_, "settings.notifications", L10n::text("settings.notifications"),
                                           L10n::text("settings.notificationsDetail"), &Settings::notifications);
    column()->addWidget(notifications_);
    column()->addWidget(new HelpCard(model_));
    telemetry_ = new SettingSwitchCard(model_, "settings.telemetry", L10n::text("settings.telemetry"),
                                       L10n::text("settings.telemetryDetail"), &Settings::telemetry);
    column()->addWidget(telemetry_);
    column()->addWidget(new AboutCard(opener_));
    column()->addStretch();

    // At this point builtLanguage_ equals the current language, so refresh fills the new cards
    // instead of rebuilding again.
    refresh();
}

void SettingsView::refresh() {
    // A language change leaves every card's text stale, so the page is built again; that build
    // refreshes the new cards itself.
    if (L10n::current() != builtLanguage_) {
        rebuildInPlace();
        return;
    }
    menuBar_->refresh(loginError_);
    notifications_->refresh();
    telemetry_->refresh();
    look_->refresh();
    helperCard_->refresh();
    updates_->refresh();
}

void SettingsView::rebuildInPlace() {
    // The page is made anew in the new language; the language picker (where the
    // change was most likely made) stays where the user saw it.
    const auto picker = [this] { return body()->findChild<QWidget*>("settings.language"); };
    const QWidget* before = picker();
    const bool seen = before && before->isVisible();
    // Example: if the picker sat 300 pixels below the viewport's top, the scroll value later
    // becomes the new picker's offset in the body minus 300, so it shows at 300 again.
    const int seenAt = seen ? before->mapTo(viewport(), QPoint()).y() : 0;
    const bool focused = before && before->hasFocus();
    const int scrolled = verticalScrollBar()->value();
    build();
    // The new cards show now rather than on the next turn, so that the page
    // has its height, and with it the scroll range, before it is scrolled.
    for (QWidget* card : body()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!card->testAttribute(Qt::WA_WState_ExplicitShowHide)) card->show();
    body()->layout()->activate();
    QCoreApplication::sendPostedEvents(viewport(), QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(this, QEvent::LayoutRequest);
    QWidget* after = picker();
    // When the picker was not visible before, or is not found afterwards, the old scroll value is
    // restored unchanged.
    verticalScrollBar()->setValue(seen && after ? after->mapTo(body(), QPoint()).y() - seenAt : scrolled);
    if (focused && after) after->setFocus(Qt::OtherFocusReason);
}

void SettingsView::setLoginItem(bool on) {
    // LoginItem::set's result is kept as the error shown under the switch. The state is read back
    // from LoginItem rather than taken from on, so after a failed change the switch shows the real
    // state.
    loginError_ = LoginItem::set(on);
    loginItem_ = loginItemEnabled();
    refresh();
}

}  // namespace morvane
