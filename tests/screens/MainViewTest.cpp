/*
 * Tests of the main view: the section it shows and highlights, how sidebar buttons swap the
 * screen, and how its two sheets, onboarding and report, follow the model. Each test sets the
 * fixture's onboarding state before building the view. Tests that check isVisible parent the view
 * to a window that is shown. The onboarding sheet stays up and ignores Escape until onboarding is
 * marked done. The report sheet follows showReport in both directions: the model opens it, and the
 * sheet's dismiss request clears the model's flag.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include "ModelFixture.h"
#include "MorvaneFanControl/screens/onboarding/OnboardingView.h"
#include "MorvaneFanControl/screens/windows/MainView.h"
#include "MorvaneFanControl/screens/windows/RowButton.h"
#include "MorvaneFanControl/screens/windows/SheetOverlay.h"
#include "MorvaneFanControl/screens/windows/Sidebar.h"
#include "Quellis/l10n/L10n.h"
#include "Quellis/profiles/BuiltInProfiles.h"

namespace morvane {
namespace {

using screentest::ModelFixture;

TEST(MainView, FreshViewShowsTheOverviewHighlighted) {
    ModelFixture f;
    f.onboarded(true);
    MainView view(*f.model, AppSection::overview);
    EXPECT_EQ(view.section(), AppSection::overview);
    for (auto section : AppSections::allCases)
        EXPECT_EQ(view.sidebar()->highlighted(section), section == AppSection::overview);
    ASSERT_NE(view.screen(), nullptr);
}

TEST(MainView, SidebarButtonsSwitchTheScreenAndTheHighlight) {
    ModelFixture f;
    f.onboarded(true);
    MainView view(*f.model, AppSection::overview);
    for (auto section : {AppSection::settings, AppSection::profiles, AppSection::rules, AppSection::sensors}) {
        QWidget* before = view.screen();
        // click() runs the button's signal path just as a person's click would.
        view.sidebar()->button(section)->click();
        EXPECT_EQ(view.section(), section);
        // Each switch puts a different screen widget in place.
        EXPECT_NE(view.screen(), before);
        for (auto other : AppSections::allCases) EXPECT_EQ(view.sidebar()->highlighted(other), other == section);
    }
}

TEST(MainView, OnboardingSheetStaysUntilOnboardingIsDone) {
    ModelFixture f;
    f.onboarded(false);
    QWidget window;
    window.resize(1080, 760);
    // Parented to a shown window so the sheet can report isVisible; the window owns the view and
    // deletes it.
    auto* view = new MainView(*f.model, AppSection::overview, &window);
    view->resize(window.size());
    window.show();
    SheetOverlay* sheet = view->onboardingSheet();
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_NE(qobject_cast<OnboardingView*>(sheet->content()), nullptr);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the sheet, the widget that would handle the key.
    QApplication::sendEvent(sheet, &escape);
    EXPECT_TRUE(sheet->isVisible()) << "Escape does not close it";
    f.onboarded(true);
    // The sheet hides as soon as the flag changes, with no event processing in between.
    EXPECT_FALSE(sheet->isVisible());
}

TEST(MainView, SheetRaisedBeforeTheWindowShowsKeepsItsContentAndCoversTheWindow) {
    ModelFixture f;
    f.onboarded(false);
    QWidget window;
    auto* view = new MainView(*f.model, AppSection::overview, &window);
    QWidget* answers = view->onboardingSheet()->content();
    ASSERT_NE(answers, nullptr);
    f.model->setShowReport(true);
    // Opening and closing the report is a model change that must not rebuild the onboarding
    // content.
    f.model->setShowReport(false);
    EXPECT_EQ(view->onboardingSheet()->content(), answers) << "model changes keep the sheet's answers";
    window.resize(1080, 760);
    view->resize(window.size());
    window.show();
    // Lets the resize reach the sheet, so its geometry can be compared with the view's rect.
    QApplication::processEvents();
    EXPECT_EQ(view->onboardingSheet()->geometry(), view->rect());
}

TEST(MainView, PreviewModelNeverShowsOnboarding) {
    AppModel preview(true);
    // Onboarding is not done, so only the model built with true keeps the sheet empty and hidden.
    ASSERT_FALSE(preview.settings().onboardingDone);
    MainView view(preview, AppSection::overview);
    EXPECT_EQ(view.onboardingSheet()->content(), nullptr);
    EXPECT_TRUE(view.onboardingSheet()->isHidden());
}

TEST(MainView, ReportSheetIsBoundToShowReportBothWays) {
    ModelFixture f;
    f.onboarded(true);
    QWidget window;
    auto* view = new MainView(*f.model, AppSection::overview, &window);
    window.show();
    EXPECT_FALSE(view->reportSheet()->isVisible());
    f.model->setShowReport(true);
    EXPECT_TRUE(view->reportSheet()->isVisible());
    // The sheet's own dismiss request, which must clear the model's flag and hide the sheet.
    emit view->reportSheet()->dismissRequested();
    EXPECT_FALSE(f.model->showReport());
    EXPECT_FALSE(view->reportSheet()->isVisible());

    // Asked for before the window exists: open as soon as it shows.
    f.model->setShowReport(true);
    // Built while showReport is already true and with no shown window. isHidden being false means
    // the sheet appears once the window shows.
    MainView later(*f.model, AppSection::overview);
    EXPECT_FALSE(later.reportSheet()->isHidden());
}

TEST(MainView, ActiveProfileCardFollowsTheProfileInForce) {
    L10n::set("en");
    ModelFixture f;
    f.onboarded(true);
    MainView view(*f.model, AppSection::overview);
    // Chosen by id from the built-in list; the sidebar's card must then show that profile's
    // display name.
    const Profile& other = BuiltInProfiles::all().back();
    f.model->choose(other.id);
    EXPECT_EQ(view.sidebar()->activeProfileName().toStdString(),
              f.model->profile(f.model->activeProfileID()).displayName());
}

}  // namespace
}  // namespace morvane
