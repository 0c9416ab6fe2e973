/*
 * Builds the main window's content as a row holding the sidebar on a surface fill, a one-pixel
 * rule and the screen area, with two sheet overlays above them. The sidebar's sectionChosen calls
 * setSection, which swaps in a screen made by SectionViews. Every model change calls showSheets,
 * which applies the window appearance again and presents or dismisses the report and onboarding
 * sheets to match the model. The widget's locale follows L10n at construction and on each language
 * change.
 */
#include "MorvaneFanControl/screens/windows/MainView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>

#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/onboarding/OnboardingView.h"
#include "MorvaneFanControl/screens/windows/MainWindow.h"
#include "MorvaneFanControl/screens/windows/SectionViews.h"
#include "MorvaneFanControl/screens/windows/SheetOverlay.h"
#include "MorvaneFanControl/screens/windows/Sidebar.h"
#include "MorvaneFanControl/screens/windows/WindowAppearance.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "Quellis/l10n/L10n.h"

namespace morvane {
namespace {

// A widget filled with one palette role.
class Fill : public QWidget {
public:
    Fill(Palette::Field field, QWidget* parent = nullptr) : QWidget(parent), field_(field) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The colour is looked up at each paint rather than stored.
        painter.fillRect(rect(), kit::color(field_, this));
    }

private:
    Palette::Field field_;
};

}  // namespace

MainView::MainView(AppModel& model, AppSection section, QWidget* parent)
    : QWidget(parent), model_(model), section_(section) {
    setMinimumSize(MainWindow::minimumWidth, MainWindow::minimumHeight);
    setLocale(QLocale(QString::fromStdString(L10n::locale())));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* side = new Fill(Palette::Field::surface);
    auto* sideLayout = new QHBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sidebar_ = new Sidebar(model_, section_);
    sideLayout->addWidget(sidebar_);
    row->addWidget(side);
    auto* rule = new Fill(Palette::Field::line);
    rule->setFixedWidth(1);
    row->addWidget(rule);
    screenArea_ = new Fill(Palette::Field::background);
    // Every theme colour is opaque: the window beneath the screens need not be painted first.
    screenArea_->setAttribute(Qt::WA_OpaquePaintEvent);
    auto* screenLayout = new QHBoxLayout(screenArea_);
    screenLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(screenArea_, 1);

    report_ = new SheetOverlay(true, this);
    onboarding_ = new SheetOverlay(false, this);
    // Dismissing the report only clears the model's flag. The model's changed signal then reaches
    // showSheets, which closes the sheet.
    connect(report_, &SheetOverlay::dismissRequested, this, [this] { model_.setShowReport(false); });
    connect(sidebar_, &Sidebar::sectionChosen, this, &MainView::setSection);
    connect(&model_, &AppModel::changed, this, &MainView::showSheets);

    WindowAppearance::apply(this, model_);
    WindowAppearance::follow(this, model_);
    // The first screen and sheets are shown now, without waiting for a model change.
    showScreen();
    showSheets();
}

void MainView::setSection(AppSection section) {
    sidebar_->select(section);
    // The sidebar is selected even when nothing else changes. A screen is rebuilt only for a
    // different section or when none exists.
    if (section == section_ && screen_) return;
    section_ = section;
    showScreen();
}

void MainView::showScreen() {
    // The old screen is deleted on a later pass of the event loop rather than at once.
    if (screen_) screen_->deleteLater();
    screen_ = SectionViews::make(section_, model_);
    screenArea_->layout()->addWidget(screen_);
}

void MainView::showSheets() {
    WindowAppearance::apply(this, model_);
    // A sheet's own shown state, not the window's: a sheet raised while the
    // window is hidden or not yet shown keeps its content (and the answers in it).
    const bool report = model_.showReport();
    if (report && report_->isHidden())
        report_->present(SectionViews::makeReport(model_));
    else if (!report && !report_->isHidden())
        report_->dismiss();

    // A preview model never shows onboarding, whatever the setting says.
    const bool onboarding = !model_.preview() && !model_.settings().onboardingDone;
    if (onboarding && onboarding_->isHidden())
        onboarding_->present(new OnboardingView(model_));
    else if (!onboarding && !onboarding_->isHidden())
        onboarding_->dismiss();
    // The onboarding sheet stays on top of everything else.
    if (!onboarding_->isHidden()) onboarding_->raise();
}

void MainView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange) return;
    setLocale(QLocale(QString::fromStdString(L10n::locale())));
}

}  // namespace morvane
