/*
 * Builds the tray panel as one column: header, temperature tiles, fan rows, profile rows, update
 * banner, helper install button and footer. refresh fills the column from the model. It runs on
 * every change of the model or the helper client, on each show and after each retranslation.
 * Showing and hiding the panel switch the model's "menu" watching on and off. Footer clicks call
 * the injected actions, and a default quit is supplied when none is given.
 */
#include "MorvaneFanControl/screens/panel/MenuBarView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "MorvaneFanControl/core/helper/HelperClient.h"
#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/common/LineLimitedLabel.h"
#include "MorvaneFanControl/screens/panel/FanRowList.h"
#include "MorvaneFanControl/screens/panel/MenuBarContent.h"
#include "MorvaneFanControl/screens/panel/PanelTiles.h"
#include "MorvaneFanControl/screens/panel/ProfileRowList.h"
#include "MorvaneFanControl/screens/update/UpdateBanner.h"
#include "MorvaneFanControl/screens/windows/RowButton.h"
#include "MorvaneFanControl/screens/windows/WindowAppearance.h"
#include "MorvaneFanControl/ui/kit/BrandMark.h"
#include "MorvaneFanControl/ui/kit/ElidedLabel.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/Label.h"
#include "MorvaneFanControl/ui/kit/MorvaneButtonStyle.h"
#include "MorvaneFanControl/ui/kit/Text.h"
#include "MorvaneFanControl/ui/kit/WaveLine.h"
#include "Quellis/l10n/L10n.h"

namespace morvane {
namespace {

// A one-pixel rule above the footer, painted in the palette's line colour, which is looked up on
// each paint.
class RowDivider : public QWidget {
public:
    RowDivider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), kit::color(Palette::Field::line, this));
    }
};

}  // namespace

MenuBarView::MenuBarView(AppModel& model, Actions actions, QWidget* parent)
    : QWidget(parent), model_(model), actions_(std::move(actions)) {
    if (!actions_.quit)
        actions_.quit = [] {
            // The quit call is queued, so it runs from the event loop after the click handler has
            // returned rather than inside it.
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        };
    // The width never changes, and sizeHint works out the height for this width.
    setFixedWidth(panelWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->addWidget(new BrandMark(14));
    // The control text takes what the brand mark leaves, shortened when it must be.
    control_ = new ElidedLabel({}, kit::systemFont(11), Theme::hex(Palette::Field::muted));
    control_->setObjectName("menu.control");
    control_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(control_, 1);
    column->addLayout(header);
    column->addWidget(new WaveLine(2));

    tiles_ = new PanelTiles;
    column->addWidget(tiles_);
    fans_ = new FanRowList;
    column->addWidget(fans_);
    // A profile row's click hands its id to the model's choose.
    profiles_ = new ProfileRowList([this](const std::string& id) { model_.choose(id); });
    column->addWidget(profiles_);
    banner_ = new UpdateBanner(model_.updater(), true);
    column->addWidget(banner_);
    install_ = new MorvaneButton({}, true);
    // A click starts the helper install; refresh decides whether the button is visible and
    // enabled.
    connect(install_, &QAbstractButton::clicked, this, [this] { model_.helper().install(); });
    column->addWidget(install_);
    column->addWidget(new RowDivider);

    auto* footer = new QHBoxLayout;
    const QFont footerFont = kit::systemFont(12, QFont::Medium);
    openLabel_ = new ElidedLabel({}, footerFont, Theme::tideText());
    quitLabel_ = new ElidedLabel({}, footerFont, Theme::hex(Palette::Field::muted));
    // Open and quit keep their whole words; the report entry takes what they
    // leave and breaks onto a second line rather than shortening.
    reportLabel_ = new LineLimitedLabel(2, footerFont, Theme::hex(Palette::Field::muted));
    reportLabel_->setObjectName("menu.report");
    open_ = footerButton(openLabel_);
    report_ = footerButton(reportLabel_);
    quit_ = footerButton(quitLabel_);
    // Height-for-width lets the report entry grow to a second line when the footer is narrow, and
    // the panel's sizeHint accounts for that.
    QSizePolicy wrapping(QSizePolicy::Preferred, QSizePolicy::Preferred);
    wrapping.setHeightForWidth(true);
    report_->setSizePolicy(wrapping);
    footer->addWidget(open_);
    // The stretch keeps open on the left and pushes report and quit to the right.
    footer->addStretch(1);
    footer->addWidget(report_);
    footer->addWidget(quit_);
    column->addLayout(footer);
    connect(open_, &QAbstractButton::clicked, this, [this] { actions_.openMain(); });
    connect(report_, &QAbstractButton::clicked, this, [this] {
        // Sets the model's report flag first and then opens the main window, so the window opens
        // with the flag already on.
        model_.setShowReport(true);
        actions_.openMain();
    });
    connect(quit_, &QAbstractButton::clicked, this, [this] { actions_.quit(); });

    connect(&model_, &AppModel::changed, this, &MenuBarView::refresh);
    connect(&model_.helper(), &HelperClient::changed, this, &MenuBarView::refresh);
    WindowAppearance::follow(this, model_);
    // retranslate sets every text and ends with a refresh, so the panel is filled before it is
    // first shown.
    retranslate();
}

QSize MenuBarView::sizeHint() const {
    // Takes the larger of the layout's natural height and its height for panelWidth, so a wrapped
    // report label is not cut off.
    const QSize natural = QWidget::sizeHint();
    return {panelWidth,
            hasHeightForWidth() ? std::max(natural.height(), heightForWidth(panelWidth)) : natural.height()};
}

// Wraps a footer label in a row button, so the whole entry is the click target.
RowButton* MenuBarView::footerButton(QWidget* label) {
    auto* button = new RowButton(4, QMargins(2, 2, 2, 2), 0);
    button->add(label);
    return button;
}

void MenuBarView::retranslate() {
    openLabel_->setText(kit::qs(L10n::text("menu.open")));
    reportLabel_->setText(kit::qs(L10n::text("menu.report")));
    report_->setToolTip(kit::qs(L10n::text("settings.report")));
    quitLabel_->setText(kit::qs(L10n::text("menu.quit")));
    install_->setText(kit::qs(L10n::text("menu.installHelper")));
    profiles_->retranslate();
    refresh();
}

void MenuBarView::refresh() {
    WindowAppearance::apply(this, model_);
    // Every part is set again from the model here, though the tiles and the profile rows skip
    // their redraw when the content equals what they show.
    control_->setText(QString::fromStdString(MenuBarContent::controlText(model_.command())));
    tiles_->show(MenuBarContent::tiles(model_.snapshot()));
    fans_->show(MenuBarContent::fanRows(model_.fans()));
    profiles_->show(MenuBarContent::profileRows(model_.settings().customProfiles, model_.activeProfileID()),
                    model_.reasonText());
    const auto install = MenuBarContent::installButton(model_.helper().state(), model_.helper().installing());
    // No install value hides the button; a value whose enabled is false shows it disabled.
    install_->setVisible(install.has_value());
    install_->setEnabled(install && install->enabled);
}

void MenuBarView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // While the panel is visible it is registered under "menu" as watching the model, and
    // hideEvent removes it. The refresh then catches up with anything missed while hidden.
    model_.setWatching("menu", true);
    refresh();
}

void MenuBarView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    model_.setWatching("menu", false);
}

void MenuBarView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A language change resets every text and then refreshes.
    if (event->type() == QEvent::LanguageChange) retranslate();
}

void MenuBarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kit::color(Palette::Field::background, this));
}

}  // namespace morvane
