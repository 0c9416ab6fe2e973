/*
 * Drives the menu-bar panel widget against one of three setups: a preview model, a ModelFixture
 * with private settings files, or a ScreenWorld whose helper and installer states the test steps
 * through. Calls counts how often the open and quit actions run. The tests check that showing the
 * view adds a "menu" watcher to the model and hiding removes it, that the rows mirror the model,
 * and that buttons pass clicks on to the model or to the actions.
 */
#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "MorvaneFanControl/screens/panel/FanRowList.h"
#include "MorvaneFanControl/screens/panel/MenuBarView.h"
#include "MorvaneFanControl/screens/panel/ProfileRowList.h"
#include "MorvaneFanControl/screens/windows/RowButton.h"
#include "MorvaneFanControl/ui/kit/Label.h"
#include "MorvaneFanControl/ui/kit/MorvaneButtonStyle.h"
#include "Quellis/l10n/L10n.h"
#include "ScreenWorld.h"

namespace morvane {
namespace {

struct Calls {
    int opened = 0;
    int quits = 0;
    // Each lambda captures this, so the Calls object must outlive the view that holds these
    // actions.
    MenuBarView::Actions actions() {
        return {.openMain = [this] { ++opened; }, .quit = [this] { ++quits; }};
    }
};

TEST(MenuBarView, WatchesTheModelWhileShown) {
    AppModel model(true);
    Calls calls;
    MenuBarView view(model, calls.actions());
    EXPECT_EQ(view.width(), MenuBarView::panelWidth);
    // Building the view adds no watcher; only show does, and hide takes it away again.
    EXPECT_FALSE(model.watchers().count("menu"));
    view.show();
    EXPECT_TRUE(model.watchers().count("menu"));
    view.hide();
    EXPECT_FALSE(model.watchers().count("menu"));
}

TEST(MenuBarView, ShowsThePreviewModelsFansAndProfiles) {
    L10n::set("en");
    AppModel model(true);
    // Empty actions are enough here, because no footer button is clicked.
    MenuBarView view(model, {});
    view.show();
    EXPECT_EQ(view.fans()->rows().size(), model.fans().size());
    EXPECT_EQ(view.controlText()->text().toStdString(), MenuBarContent::controlText(model.command()));
    const auto& rows = view.profiles()->rows();
    ASSERT_FALSE(rows.empty());
    // Only the row of the model's active profile is checked.
    for (const auto& row : rows) EXPECT_EQ(row.checked, row.id == model.activeProfileID());
}

TEST(MenuBarView, ChoosingAProfileRowChoosesIt) {
    screentest::ModelFixture f;
    f.onboarded(true);
    MenuBarView view(*f.model, {});
    view.show();
    const std::string id = view.profiles()->rows().back().id;
    // Clicking the last row stores its id as the chosen profile in the model's settings.
    view.profiles()->rows().back().button->click();
    EXPECT_EQ(f.model->settings().chosenProfileID, id);
}

TEST(MenuBarView, FooterOpensReportsAndQuits) {
    screentest::ModelFixture f;
    Calls calls;
    MenuBarView view(*f.model, calls.actions());
    view.openButton()->click();
    EXPECT_EQ(calls.opened, 1);
    // The open button leaves showReport false. The report button also runs openMain and, in
    // addition, sets showReport.
    EXPECT_FALSE(f.model->showReport());
    view.reportButton()->click();
    EXPECT_EQ(calls.opened, 2);
    EXPECT_TRUE(f.model->showReport()) << "the report opens the main window with its sheet";
    view.quitButton()->click();
    EXPECT_EQ(calls.quits, 1);
}

TEST(MenuBarView, InstallButtonOnlyForAHelperToInstallAndOffWhileTheInstallerRuns) {
    screentest::ScreenWorld world;
    MenuBarView view(*world.model, {});
    view.show();
    MorvaneButton* install = view.installButton();
    // No helper state has arrived yet, so the button stays hidden.
    EXPECT_FALSE(install->isVisible()) << "still checking";

    world.helperMissing();
    ASSERT_TRUE(install->isVisible());
    EXPECT_TRUE(install->isEnabled());
    EXPECT_EQ(install->text().toStdString(), L10n::text("menu.installHelper"));

    world.installerRunning();
    EXPECT_TRUE(install->isVisible());
    EXPECT_FALSE(install->isEnabled()) << "a second click would start a second installer";
    // The installer is released before the helper is reported ready.
    world.releaseInstaller();

    world.helperReady();
    EXPECT_FALSE(install->isVisible());
}

}  // namespace
}  // namespace morvane
