/*
 * Tests the overview page widget, built from a ScreenWorld's model and helper with the standard
 * temperature tiles. Children are found by object name through find, shown and text; names such as
 * "overview.chip." plus a profile id, or "overview.fan." plus an index, tie widgets to profiles
 * and fans. Tests change the model through its settings or choose, then check the header, chips,
 * fan cards, tiles, the unsaved-settings notice and the helper banner. Layout tests show the view
 * off screen and drain pending events before measuring. Tests that switch to Russian for long chip
 * labels reset the language at the end.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <filesystem>

#include "MorvaneFanControl/screens/overview/HelperBanner.h"
#include "MorvaneFanControl/screens/overview/OverviewView.h"
#include "MorvaneFanControl/ui/kit/ElidedLabel.h"
#include "MorvaneFanControl/ui/kit/MorvaneButtonStyle.h"
#include "MorvaneFanControl/ui/kit/Pill.h"
#include "MorvaneFanControl/ui/kit/ProfileChip.h"
#include "MorvaneFanControl/ui/kit/SectionTitle.h"
#include "MorvaneFanControl/ui/kit/TemperatureTile.h"
#include "Quellis/profiles/BuiltInProfiles.h"
#include "tests/screens/ScreenWorld.h"

namespace morvane {
namespace {

using screentest::find;
using screentest::shown;
using screentest::text;

TEST(OverviewView, ShowsThePreviewsProfileCommandFansAndTiles) {
    // The true flag gives preview data with two manual fans and a snapshot; worlds built without
    // it show no fans.
    screentest::ScreenWorld world(true);
    OverviewView view(*world.model, *world.helper, nullptr, OverviewView::standardTiles());

    EXPECT_EQ(text(view, "overview.profileName"), BuiltInProfiles::balanced().displayName());
    // The preview's command is expected to read 31 %.
    EXPECT_EQ(text(view, "overview.command"), "Fans at 31\u00A0%");
    EXPECT_FALSE(shown(view, "overview.reason"));  // the user's own choice
    EXPECT_EQ(text(view, "overview.hottest"), "71\u00A0°C");
    EXPECT_FALSE(shown(view, "overview.smcError"));

    // Chips: built-ins then custom profiles, the chosen one selected.
    auto* chosen = find<ProfileChip>(view, "overview.chip.balanced");
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(chosen->selected());
    EXPECT_FALSE(find<ProfileChip>(view, "overview.chip.system")->selected());

    // Two manual fans: the brand pill.
    auto* left = find(view, "overview.fan.0");
    ASSERT_TRUE(left);
    EXPECT_EQ(find<Pill>(*left, "overview.fan.pill")->text(), "Morvane");
    EXPECT_EQ(text(*left, "overview.fan.range"), "2317–6800\u00A0rpm");
    // With fans present the fans title carries no detail, unlike the no-fan case further down.
    EXPECT_FALSE(find<SectionTitle>(view, "overview.fansTitle")->detail());

    // Tiles in the given order with the snapshot's values.
    EXPECT_EQ(find<TemperatureTile>(view, "overview.tile.cpu")->value(), 71.4);
    EXPECT_EQ(find<TemperatureTile>(view, "overview.tile.soc")->value(), 66.0);
}

TEST(OverviewView, SettingsThatCannotBeSavedAreToldInTheWindowWithTheirFolder) {
    // Giving a link to another user's id needs root, so the test is skipped for other users.
    if (::geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to be made";
    screentest::ScreenWorld world;
    OverviewView view(*world.model, *world.helper, nullptr, OverviewView::standardTiles());
    EXPECT_FALSE(shown(view, "overview.settingsUnsaved"));
    // Another user's link where the file goes: every save is refused.
    const auto file = world.path("settings.json");
    // A link owned by another user stands where the settings file goes, so every save of the
    // settings is refused.
    std::filesystem::create_symlink(world.path("elsewhere.json"), file);
    ASSERT_EQ(::lchown(file.c_str(), 65534, 65534), 0);
    auto settings = world.model->settings();
    settings.menuBar = MenuBarDisplay::rpm;
    world.model->setSettings(settings);
    // The failed save shows the notice, which names the folder that holds the file.
    EXPECT_TRUE(shown(view, "overview.settingsUnsaved"));
    EXPECT_EQ(text(view, "overview.settingsUnsaved.text"),
              "Settings cannot be saved in " + file.parent_path().string() + ". Changes last only until you quit.");

    // Once the link is removed, the next save succeeds and the notice hides again.
    std::filesystem::remove(file);
    settings.menuBar = MenuBarDisplay::both;
    world.model->setSettings(settings);
    EXPECT_FALSE(shown(view, "overview.settingsUnsaved"));
}

// The chips scroll sideways without indicators: while some lie beyond the
// right edge, that edge fades; scrolled to the end, or with room for all, it
// does not.
TEST(OverviewView, TheChipRowFadesAtTheRightWhileChipsLieBeyondIt) {
    screentest::ScreenWorld world(true);
    OverviewView view(*world.model, *world.helper, nullptr, OverviewView::standardTiles());
    view.setAttribute(Qt::WA_DontShowOnScreen);
    // 1600 pixels leaves room for every chip, so no fade is shown.
    view.resize(1600, 900);
    view.show();
    // drain runs queued layout and scroll work so that geometry is settled before it is read.
    screentest::ScreenWorld::drain();
    EXPECT_FALSE(shown(view, "overview.chipFade")) << "room for every chip";

    view.resize(420, 900);
    screentest::ScreenWorld::drain();
    auto* strip = find<QScrollArea>(view, "overview.chipScroll");
    ASSERT_GT(strip->horizontalScrollBar()->maximum(), 0) << "the chips do not fit";
    EXPECT_TRUE(shown(view, "overview.chipFade"));
    const QWidget* fade = find(view, "overview.chipFade");
    // Worked: the fade's right edge is the strip's last pixel column, width − 1.
    EXPECT_EQ(fade->geometry().right(), strip->width() - 1) << "over the right end";

    strip->horizontalScrollBar()->setValue(strip->horizontalScrollBar()->maximum());
    // At the scroll maximum the fade hides straight away, with no drain needed.
    EXPECT_FALSE(shown(view, "overview.chipFade")) << "scrolled to the last chip";
}

// In Russian the chips run past a narrow page: the chosen one is scrolled
// whole into view, when it is chosen and when the page narrows.
TEST(OverviewView, TheChosenChipIsAlwaysWhollyInView) {
    screentest::ScreenWorld world;
    // Russian names make the chips wider than a 480-pixel page.
    L10n::set("ru");
    Settings settings = world.model->settings();
    settings.chosenProfileID = BuiltInProfiles::all().back().id;
    world.model->setSettings(settings);
    OverviewView view(*world.model, *world.helper, nullptr, OverviewView::standardTiles());
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(480, 700);
    view.show();
    screentest::ScreenWorld::drain();
    auto* strip = find<QScrollArea>(view, "overview.chipScroll");
    ASSERT_GT(strip->horizontalScrollBar()->maximum(), 0) << "the chips fit";
    const auto whole = [&](const std::string& id) {
        auto* chip = find<ProfileChip>(view, ("overview.chip." + id).c_str());
        // A chip counts as whole when its rectangle, mapped into the viewport, lies inside the
        // viewport's rect.
        return strip->viewport()->rect().contains(QRect(chip->mapTo(strip->viewport(), QPoint(0, 0)), chip->size()));
    };
    EXPECT_TRUE(whole(BuiltInProfiles::all().back().id)) << "the chosen last chip at the start";
    // Choosing the first chip must scroll the strip back so that chip is whole in view.
    world.model->choose(BuiltInProfiles::all().front().id);
    screentest::ScreenWorld::drain();
    EXPECT_TRUE(whole(BuiltInProfiles::all().front().id)) << "chosen elsewhere";
    world.model->choose(BuiltInProfiles::all().back().id);
    // Narrowing the page must still keep the chosen chip whole in view.
    view.resize(440, 700);
    screentest::ScreenWorld::drain();
    EXPECT_TRUE(whole(BuiltInProfiles::all().back().id)) << "after the page narrowed";
    // Resets the language so the tests that follow use the default.
    L10n::set(std::nullopt);
}

// A name of 240 characters ends in an ellipsis and leaves the hottest
// reading in the window; the whole name is its tooltip.
TEST(OverviewView, ALongProfileNameKeepsTheHeaderInTheWindow) {
    screentest::ScreenWorld world;
    const std::string name(240, 'W');
    Settings settings = world.model->settings();
    // A custom fixed 40 % profile with the 240-character name is added and chosen at once.
    settings.customProfiles.push_back({"long", name, ProfileMode::fixed(40), false});
    settings.chosenProfileID = "long";
    world.model->setSettings(settings);
    OverviewView view(*world.model, *world.helper, nullptr, OverviewView::standardTiles());
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(869, 700);
    view.show();
    screentest::ScreenWorld::drain();
    auto* label = find<ElidedLabel>(view, "overview.profileName");
    ASSERT_TRUE(label);
    // The shown text ends in U+2026, the ellipsis character.
    EXPECT_TRUE(label->shownText().endsWith(QChar(0x2026)));
    EXPECT_EQ(label->toolTip().toStdString(), name);
    const QWidget* hottest = find(view, "overview.hottest");
    // The hottest reading's right edge must stay within the viewport's width.
    EXPECT_LE(hottest->mapTo(&view, QPoint(hottest->width(), 0)).x(), view.viewport()->width())
        << "the hottest reading is pushed off the page";
}

TEST(OverviewView, ChipChoosesTheProfileAndStaysTheUsersChoice) {
    screentest::ScreenWorld world;
    OverviewView view(*world.model, *world.helper, nullptr, OverviewView::standardTiles());
    // Clicking a chip stores its id as the chosen profile and moves the selection to that chip.
    find<ProfileChip>(view, "overview.chip.cool")->click();
    EXPECT_EQ(world.model->settings().chosenProfileID, "cool");
    EXPECT_TRUE(find<ProfileChip>(view, "overview.chip.cool")->selected());
    EXPECT_FALSE(find<ProfileChip>(view, "overview.chip.balanced")->selected());
}

// Chips wider than the page scroll sideways; a mouse with only a vertical
// wheel reaches the last one, and the strip gives the wheel back at its end.
TEST(OverviewView, AVerticalWheelTurnsTheChipStripToItsLastChip) {
    screentest::ScreenWorld world;
    L10n::set("ru");
    OverviewView view(*world.model, *world.helper, nullptr, OverviewView::standardTiles());
    view.resize(480, 700);
    view.show();
    screentest::ScreenWorld::drain();
    auto* strip = find<QScrollArea>(view, "overview.chipScroll");
    ASSERT_TRUE(strip);
    QScrollBar* bar = strip->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the chips fit: the window is too wide for this test";
    const auto turn = [&](int notches) {
        // Qt counts a standard wheel notch as an angle delta of 120, and a negative vertical delta
        // turns the wheel down.
        QWheelEvent wheel(QPointF(10, 10), strip->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(strip->viewport(), &wheel);
    };
    turn(1);
    EXPECT_GT(bar->value(), 0) << "a wheel notch down moves the chips left";
    // Stopping after at most 100 notches keeps the loop finite if the bar never reaches its
    // maximum.
    for (int i = 0; i < 100 && bar->value() < bar->maximum(); ++i) turn(1);
    ASSERT_EQ(bar->value(), bar->maximum());
    auto* last = find<ProfileChip>(view, ("overview.chip." + BuiltInProfiles::all().back().id).c_str());
    ASSERT_TRUE(last);
    const QRect seen = strip->viewport()->rect();
    EXPECT_TRUE(seen.contains(QRect(last->mapTo(strip->viewport(), QPoint(0, 0)), last->size())))
        << "the last chip is whole in sight";
    // A negative count gives a positive delta, which turns the wheel up and scrolls back.
    turn(-3);
    EXPECT_LT(bar->value(), bar->maximum()) << "a notch up moves back";
    L10n::set(std::nullopt);
}

TEST(OverviewView, ARuleInForceNamesItsProfileWithTheReasonWhileTheChosenChipStaysSelected) {
    screentest::ScreenWorld world;
    OverviewView view(*world.model, *world.helper, nullptr, OverviewView::standardTiles());
    Settings settings = world.model->settings();
    settings.chosenProfileID = "balanced";
    // Rules switched on with "performance" put that profile in force, while the chosen profile
    // stays balanced.
    settings.rules = ProfileRules{true, "performance", std::nullopt, {}};
    world.model->setSettings(settings);

    EXPECT_EQ(text(view, "overview.profileName"), BuiltInProfiles::performance().displayName());
    EXPECT_TRUE(shown(view, "overview.reason"));
    EXPECT_EQ(find<Pill>(view, "overview.reason")->text().toStdString(), L10n::text("reason.power"));
    // The chips keep marking the user's choice, not the profile in force.
    EXPECT_TRUE(find<ProfileChip>(view, "overview.chip.balanced")->selected());
    EXPECT_FALSE(find<ProfileChip>(view, "overview.chip.performance")->selected());

    // Switching the rules off brings back the chosen profile and hides the reason pill.
    settings.rules.enabled = false;
    world.model->setSettings(settings);
    EXPECT_EQ(text(view, "overview.profileName"), BuiltInProfiles::balanced().displayName());
    EXPECT_FALSE(shown(view, "overview.reason"));
}

TEST(OverviewView, WithoutFansTheFansCardSaysSoAndTilesHaveNoReading) {
    screentest::ScreenWorld world;
    OverviewView view(*world.model, *world.helper, nullptr, OverviewView::standardTiles());
    EXPECT_EQ(find<SectionTitle>(view, "overview.fansTitle")->detail(), QString("No fans found"));
    // Only names ending in digits count as fan cards, so children such as "overview.fan.pill" are
    // not matched.
    EXPECT_EQ(view.findChildren<QWidget*>(QRegularExpression("^overview\\.fan\\.\\d+$")).size(), 0);
    EXPECT_EQ(text(view, "overview.hottest"), "-");
    EXPECT_EQ(find<TemperatureTile>(view, "overview.tile.cpu")->value(), std::nullopt);
}

TEST(HelperBanner, ShowsByHelperState) {
    using Kind = HelperBanner::Kind;
    // The first case, marked unknown, shows nothing; the other three show install, nothing and
    // update.
    EXPECT_EQ(HelperBanner::kind(false, true, false), Kind::none);  // unknown
    EXPECT_EQ(HelperBanner::kind(false, false, false), Kind::install);
    EXPECT_EQ(HelperBanner::kind(true, false, false), Kind::none);
    EXPECT_EQ(HelperBanner::kind(true, false, true), Kind::update);

    screentest::ScreenWorld world;
    HelperBanner banner(*world.helper);
    EXPECT_TRUE(banner.isHidden());  // still checking

    world.helperMissing();
    EXPECT_FALSE(banner.isHidden());
    EXPECT_EQ(text(banner, "helperBanner.title"), "Helper not installed");
    auto* button = find<MorvaneButton>(banner, "helperBanner.button");
    EXPECT_EQ(button->text(), "Install Helper");
    EXPECT_TRUE(button->isEnabled());

    world.installerRunning();
    // While the installer runs, the button reads Installing… and cannot be clicked.
    EXPECT_EQ(button->text(), "Installing…");
    EXPECT_FALSE(button->isEnabled());
    world.releaseInstaller();

    world.helperReady();
    // A ready helper hides the banner again.
    EXPECT_TRUE(banner.isHidden());
}

}  // namespace
}  // namespace morvane
