/*
 * Builds the first-run sheet once, top to bottom, and keeps an OnboardingForm as the only record
 * of the answers. Each widget writes into the form, then showState redraws the two answer buttons
 * and enables the final buttons from it. Texts are set apart from building, in retranslate, so a
 * language change only swaps texts. Either final button hands the form and the actions to
 * OnboardingForm::finish, once.
 */
#include "MorvaneFanControl/screens/onboarding/OnboardingView.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "MorvaneFanControl/core/helper/HelperClient.h"
#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/core/services/LoginItem.h"
#include "MorvaneFanControl/core/services/Notifier.h"
#include "MorvaneFanControl/core/services/Telemetry.h"
#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/windows/RowButton.h"
#include "MorvaneFanControl/ui/kit/BrandMark.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/FocusRing.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/Label.h"
#include "MorvaneFanControl/ui/kit/MorvaneButtonStyle.h"
#include "MorvaneFanControl/ui/kit/SymbolView.h"
#include "MorvaneFanControl/ui/kit/Text.h"
#include "MorvaneFanControl/ui/kit/ThemedCheckBox.h"
#include "MorvaneFanControl/ui/kit/WaveLine.h"
#include "Quellis/l10n/L10n.h"

namespace morvane {
namespace {

// The symbols of the four points, in order; pointText gives their texts.
constexpr const char* pointSymbols[] = {"thermometer.medium", "dial.medium", "wand.and.stars", "lock.shield"};

// Index 3 and any larger index fall to the fourth text, which fills its temp placeholder with the
// fuse temperature, 100.
QString pointText(std::size_t index) {
    switch (index) {
        case 0: return kit::qs(L10n::text("onboarding.point1"));
        case 1: return kit::qs(L10n::text("onboarding.point2"));
        case 2: return kit::qs(L10n::text("onboarding.point3"));
        default: return kit::qs(L10n::text("onboarding.point4", {{"temp", OnboardingForm::fuseCelsius}}));
    }
}

// Both check boxes on the sheet come from here: a ThemedCheckBox under the given parent, in size
// 12 of the system font.
QCheckBox* checkBox(QWidget* parent) {
    auto* box = new ThemedCheckBox(parent);
    box->setFont(kit::systemFont(12));
    return box;
}

}  // namespace

// Each lambda that uses the model captures it by reference, so the model must outlive the returned
// actions and any sheet holding them.
OnboardingActions OnboardingView::actions(AppModel& model) {
    return {
        .settings = [&model] { return model.settings(); },
        .setSettings = [&model](const Settings& settings) { model.setSettings(settings); },
        .notifierConfigured = [] { return Notifier::shared().configured(); },
        // Asking for permission hooks the notifier up to the desktop's service.
        .configureNotifier = [] {},
        .requestNotificationPermission = [] { Notifier::shared().requestAuthorization(); },
        .loginItemEnabled = [] { return LoginItem::status() == LoginItem::Status::enabled; },
        .setLoginItem = [](bool on) { return LoginItem::set(on); },
        .event = [](std::string type, Json data) { Telemetry::shared().event(std::move(type), std::move(data)); },
        .helperReady = [&model] { return model.helper().state().isReady(); },
        .installHelper = [&model] { model.helper().install(); },
    };
}

// Delegates, so the live actions and the desktop licence opener pass through the same constructor
// that tests use with their own.
OnboardingView::OnboardingView(AppModel& model, QWidget* parent)
    : OnboardingView(actions(model), EULA::desktopOpener(), parent) {}

OnboardingView::OnboardingView(OnboardingActions actions, EULA::Opener opener, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), opener_(std::move(opener)) {
    // build must run first, because retranslate and showState write into the widgets it creates.
    // showState then leaves both final buttons disabled, since nothing is answered yet.
    build();
    retranslate();
    showState();
}

void OnboardingView::build() {
    // The width is fixed at 560; the height follows the content, and the wrapping labels grow
    // downward.
    setFixedWidth(sheetWidth);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(18);
    column->addWidget(new BrandMark(22), 0, Qt::AlignLeft);
    column->addWidget(new WaveLine(3));
    title_ = new Label({}, kit::displayFont(22, QFont::Bold), Theme::hex(Palette::Field::text));
    title_->setWordWrap(true);
    column->addWidget(title_);

    buildPointList(column);
    buildTermsRow(column);

    login_ = checkBox(this);
    // Starts from the form's default, which is checked; each toggle writes straight back into the
    // form.
    login_->setChecked(form_.openAtLogin());
    connect(login_, &QCheckBox::toggled, this, [this](bool on) { form_.setOpenAtLogin(on); });
    column->addWidget(login_);

    buildDiagnosticsChoice(column);
    buildButtons(column);

    passwordNote_ = new Label({}, kit::systemFont(11), Theme::hex(Palette::Field::muted));
    passwordNote_->setWordWrap(true);
    column->addWidget(passwordNote_);
}

// The four points, each a symbol beside its text.
void OnboardingView::buildPointList(QVBoxLayout* column) {
    auto* pointList = new QVBoxLayout;
    pointList->setSpacing(10);
    // points_ gets one label per symbol, in the same order, so index i in retranslate matches
    // pointText(i).
    for (const char* pointSymbol : pointSymbols) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* symbol = new SymbolView(pointSymbol, Theme::hex(Palette::Field::accent), 14);
        symbol->setFixedWidth(22);
        auto* label = new Label({}, kit::systemFont(13), Theme::hex(Palette::Field::text));
        label->setWordWrap(true);
        row->addWidget(symbol, 0, Qt::AlignTop);
        row->addWidget(label, 1);
        pointList->addLayout(row);
        points_.push_back(label);
    }
    column->addLayout(pointList);
}

// The terms' check box and the link that opens the licence.
void OnboardingView::buildTermsRow(QVBoxLayout* column) {
    auto* termsRow = new QHBoxLayout;
    termsRow->setSpacing(10);
    terms_ = checkBox(this);
    auto* link = new QToolButton;
    link->setAutoRaise(true);
    kit::giveFocusRing(link, 6);
    link->setCursor(Qt::PointingHandCursor);
    link->setFont(kit::systemFont(12));
    link->setStyleSheet(
        QStringLiteral("QToolButton { border: none; color: %1; }").arg(kit::resolve(Theme::tideText(), this).name()));
    licence_ = link;
    termsRow->addWidget(terms_);
    termsRow->addWidget(licence_);
    termsRow->addStretch(1);
    column->addLayout(termsRow);
    // Toggling the terms calls showState, because canFinish depends on the terms.
    connect(terms_, &QCheckBox::toggled, this, [this](bool on) {
        form_.setTerms(on);
        showState();
    });
    // Opens the licence through the held opener, so a caller's opener sees the click rather than
    // the desktop.
    connect(licence_, &QAbstractButton::clicked, this, [this] { EULA::open(opener_); });
}

// The diagnostics question, its explanation and its two answers.
void OnboardingView::buildDiagnosticsChoice(QVBoxLayout* column) {
    auto* diagnostics = new QVBoxLayout;
    diagnostics->setSpacing(8);
    diagnosticsTitle_ = new Label({}, kit::systemFont(13, QFont::DemiBold), Theme::hex(Palette::Field::text));
    diagnosticsText_ = new Label({}, kit::systemFont(11), Theme::hex(Palette::Field::muted));
    diagnosticsText_->setWordWrap(true);
    diagnostics->addWidget(diagnosticsTitle_);
    diagnostics->addWidget(diagnosticsText_);
    auto* choices = new QHBoxLayout;
    choices->setSpacing(8);
    // Fills the member pointers through the references, so showState can reach each answer's mark
    // and label later. Each button starts in the unselected look until showState runs.
    auto makeChoice = [this](bool value, SymbolView*& mark, Label*& label) {
        auto* button = new RowButton(9, QMargins(12, 7, 12, 7), 6);
        mark = new SymbolView("circle", Theme::hex(Palette::Field::muted), 12);
        label = new Label({}, kit::systemFont(12), Theme::hex(Palette::Field::muted));
        button->add(mark);
        button->add(label);
        // The answer is captured by value. A click stores it in the form, and since the form never
        // goes back to none, the question stays answered.
        connect(button, &QAbstractButton::clicked, this, [this, value] {
            form_.choose(value);
            showState();
        });
        return button;
    };
    send_ = makeChoice(true, sendMark_, sendLabel_);
    dontSend_ = makeChoice(false, dontSendMark_, dontSendLabel_);
    choices->addWidget(send_);
    choices->addWidget(dontSend_);
    choices->addStretch(1);
    diagnostics->addLayout(choices);
    column->addLayout(diagnostics);
}

// Read-only on the left, start on the right.
void OnboardingView::buildButtons(QVBoxLayout* column) {
    auto* buttons = new QHBoxLayout;
    readOnly_ = new MorvaneButton({}, false);
    start_ = new MorvaneButton({}, true);
    buttons->addWidget(readOnly_);
    buttons->addStretch(1);
    buttons->addWidget(start_);
    column->addLayout(buttons);
    // Read-only finishes with install false and start with install true; that flag is what decides
    // whether the helper installation is attempted.
    connect(readOnly_, &QAbstractButton::clicked, this, [this] { finish(false); });
    connect(start_, &QAbstractButton::clicked, this, [this] { finish(true); });
}

void OnboardingView::retranslate() {
    title_->setText(kit::qs(L10n::text("onboarding.title")));
    // Texts are re-set for every widget, including the fourth point's temperature.
    for (std::size_t i = 0; i < points_.size(); ++i) points_[i]->setText(pointText(i));
    terms_->setText(kit::qs(L10n::text("onboarding.acceptFull")));
    licence_->setText(kit::qs(L10n::text("settings.eula")));
    login_->setText(kit::qs(L10n::text("onboarding.login")));
    diagnosticsTitle_->setText(kit::qs(L10n::text("onboarding.diagnostics")));
    diagnosticsText_->setText(kit::qs(L10n::text("onboarding.diagnosticsText")));
    sendLabel_->setText(kit::qs(L10n::text("onboarding.send")));
    dontSendLabel_->setText(kit::qs(L10n::text("onboarding.dontSend")));
    readOnly_->setText(kit::qs(L10n::text("onboarding.readOnly")));
    start_->setText(kit::qs(L10n::text("onboarding.start")));
    passwordNote_->setText(kit::qs(L10n::text("onboarding.passwordNote")));
}

void OnboardingView::showState() {
    auto showChoice = [this](bool value, RowButton* button, SymbolView* mark, Label* label) {
        // Before any answer, selected is false for both values, so both buttons show the muted
        // empty circle.
        const bool on = form_.selected(value);
        const auto colour = Theme::hex(on ? Palette::Field::text : Palette::Field::muted);
        mark->setName(on ? "largecircle.fill.circle" : "circle");
        mark->setColor(colour);
        label->setColor(colour);
        label->setFont(kit::systemFont(12, on ? QFont::DemiBold : QFont::Normal));
        button->setFill(on ? Theme::tideMist() : Theme::hex(Palette::Field::tile));
        button->setBorder(Theme::hex(on ? Palette::Field::accent : Palette::Field::line));
    };
    showChoice(true, send_, sendMark_, sendLabel_);
    showChoice(false, dontSend_, dontSendMark_, dontSendLabel_);
    // Both final buttons need a complete form and no earlier ending, so they stay disabled once
    // finish has run.
    const bool enabled = form_.canFinish() && !finished_;
    readOnly_->setEnabled(enabled);
    start_->setEnabled(enabled);
}

void OnboardingView::finish(bool install) {
    // Returns early unless the form is complete and no ending has happened yet, so a second call
    // does nothing.
    if (!form_.canFinish() || finished_) return;
    // One ending only, even when the sheet stays a moment longer.
    finished_ = true;
    // The buttons are disabled before the actions run, so they are already off while the settings
    // writes and the follow-ups happen.
    showState();
    form_.finish(install, actions_);
}

void OnboardingView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Fills the whole sheet with the theme's background colour, resolved against this widget.
    painter.fillRect(rect(), kit::color(Palette::Field::background, this));
}

void OnboardingView::changeEvent(QEvent* event) {
    // The base handler runs first; a language change then re-sets every text.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslate();
}

}  // namespace morvane
