/*
 * Builds every main screen over one screen world, chooses the German option in the settings'
 * language picker, lets the event loop run, and checks that each screen's titles and hints now
 * match the current table. The expected texts come from L10n::text rather than fixed strings, so
 * the checks hold whatever the table says. The last check keeps that from passing while the German
 * table still holds English.
 */
#include <gtest/gtest.h>

#include "MorvaneFanControl/screens/common/Picker.h"
#include "MorvaneFanControl/screens/overview/OverviewView.h"
#include "MorvaneFanControl/screens/profiles/ProfilesView.h"
#include "MorvaneFanControl/screens/rules/RulesView.h"
#include "MorvaneFanControl/screens/sensors/SensorsView.h"
#include "MorvaneFanControl/screens/settings/SettingsView.h"
#include "MorvaneFanControl/ui/kit/SectionTitle.h"
#include "tests/screens/ScreenWorld.h"

namespace morvane {
namespace {

using screentest::find;
using screentest::text;

TEST(LanguageSwitch, ChoosingALanguageInTheSettingsRedrawsEveryScreen) {
    screentest::ScreenWorld world;
    OverviewView overview(*world.model, *world.helper, nullptr, OverviewView::standardTiles());
    ProfilesView profiles(*world.model);
    SensorsView sensors(*world.model);
    RulesView rules(*world.model, nullptr, rules::AppSource{});
    SettingsView settings(*world.model, *world.helper, *world.updater, [](const QUrl&) {});

    auto* picker = find<Picker>(settings, "settings.language");
    // Stays -1 when no option carries the value "de", and the ASSERT_GE below then stops the test
    // before choose gets a negative index.
    int german = -1;
    for (std::size_t i = 0; i < picker->options().size(); ++i)
        if (picker->options()[i].value == std::optional<std::string>("de")) german = static_cast<int>(i);
    ASSERT_GE(german, 0);
    picker->choose(german);
    // The screens follow on the next turn of the event loop.
    world.drain();

    EXPECT_EQ(world.model->settings().language, "de");
    // An assertion, because with the language unchanged both sides of every comparison below would
    // be English and would pass.
    ASSERT_EQ(L10n::current(), "de");
    EXPECT_EQ(text(sensors, "sensors.title"), L10n::text("nav.sensors"));
    EXPECT_EQ(text(sensors, "sensors.hint"), L10n::text("sensors.hint"));
    EXPECT_EQ(text(rules, "rules.title"), L10n::text("nav.rules"));
    EXPECT_EQ(text(settings, "settings.title"), L10n::text("nav.settings"));
    EXPECT_EQ(text(profiles, "profiles.newFromSelected"), L10n::text("profiles.newFromSelected"));
    EXPECT_EQ(text(overview, "overview.hottestCaption"), L10n::text("overview.hottest"));
    EXPECT_EQ(find<SectionTitle>(overview, "overview.fansTitle")->text().toStdString(), L10n::text("overview.fans"));
    // Without this check, a German table that copied the English texts would let every comparison
    // above pass.
    EXPECT_NE(L10n::text("nav.settings"), "Settings");
}

}  // namespace
}  // namespace morvane
