/*
 * Checks the pure functions behind the menu-bar panel: the control text, the temperature tiles,
 * the fan rows with their names and fill widths, the profile rows and the choice of install
 * button. Each fixture test sets English first, so the expected strings built with L10n::text and
 * Format match what the functions produce. Inputs are built by hand, and the results are compared
 * field by field.
 */
#include <gtest/gtest.h>

#include "MorvaneFanControl/core/theme/Format.h"
#include "MorvaneFanControl/screens/panel/MenuBarContent.h"
#include "Quellis/l10n/L10n.h"
#include "Quellis/profiles/BuiltInProfiles.h"

namespace morvane {
namespace {

using namespace MenuBarContent;

class MenuBarContentTest : public testing::Test {
protected:
    // Fixing the language before each test keeps every L10n lookup on both sides of a comparison
    // in the same locale.
    void SetUp() override { L10n::set("en"); }
};

// The default range of 1000–5000 rpm keeps percent checks easy: 3000 rpm lies at (3000−1000)/4000
// = 50 %.
FanState fan(std::int64_t index, double rpm, double minimum = 1000, double maximum = 5000) {
    FanState f;
    f.index = index;
    f.rpm = rpm;
    f.minimum = minimum;
    f.maximum = maximum;
    return f;
}

TEST_F(MenuBarContentTest, ControlTextNamesSystemOrTheRoundedPercent) {
    EXPECT_EQ(controlText(FanCommand::system()), L10n::text("control.system"));
    // 37.5 is expected to show as 38, so the percent is rounded before it is formatted, not cut
    // down.
    EXPECT_EQ(controlText(FanCommand::percent(37.5)), L10n::text("control.manual", {{"percent", Format::percent(38)}}));
}

TEST_F(MenuBarContentTest, TilesAreCpuGpuSocWithADashForNoReading) {
    ThermalSnapshot snapshot;
    // Only a CPU reading is given, yet the GPU and SoC tiles must still appear, in that fixed
    // order after CPU.
    snapshot.readings.push_back({"Tp01", SensorGroup::cpu, 61.4, SensorReading::Source::smc, std::nullopt});
    const auto t = tiles(snapshot);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].group, SensorGroup::cpu);
    EXPECT_EQ(t[1].group, SensorGroup::gpu);
    EXPECT_EQ(t[2].group, SensorGroup::soc);
    EXPECT_EQ(t[0].value, Format::celsius(61.4));
    EXPECT_EQ(t[0].tooltip, SensorGroup(SensorGroup::cpu).title() + ": " + Format::celsius(61.4));
    // A group with no reading shows a dash and carries no celsius value.
    EXPECT_EQ(t[1].value, "-");
    EXPECT_EQ(t[1].celsius, std::nullopt);
}

TEST_F(MenuBarContentTest, FanNamesFollowTheFanCount) {
    auto names = [](std::size_t count) {
        std::vector<FanState> fans;
        for (std::size_t i = 0; i < count; ++i) fans.push_back(fan(static_cast<std::int64_t>(i), 2000));
        std::vector<std::string> out;
        for (const auto& row : fanRows(fans)) out.push_back(row.name);
        return out;
    };
    // One fan is "single" and two are left and right. Three or more are numbered from 1, and an
    // empty list gives no rows.
    EXPECT_EQ(names(1), std::vector<std::string>{L10n::text("fan.single")});
    EXPECT_EQ(names(2), (std::vector<std::string>{L10n::text("fan.left"), L10n::text("fan.right")}));
    EXPECT_EQ(names(3),
              (std::vector<std::string>{L10n::text("fan.numbered", {{"n", 1}}), L10n::text("fan.numbered", {{"n", 2}}),
                                        L10n::text("fan.numbered", {{"n", 3}})}));
    EXPECT_TRUE(fanRows({}).empty());
}

TEST_F(MenuBarContentTest, StoppedFanHidesTheFillAndSlowFanKeepsTheMinimum) {
    // Worked: 1040 rpm in 1000–5000 is (1040−1000)/4000 = 1 %, and 3000 rpm is 50 %. A fan at 0
    // rpm is not turning.
    const auto rows = fanRows({fan(0, 0), fan(1, 1040), fan(2, 3000)});
    EXPECT_FALSE(rows[0].turning);
    EXPECT_EQ(rows[0].speed, Format::rpmShort(0));
    EXPECT_TRUE(rows[1].turning);
    EXPECT_DOUBLE_EQ(rows[1].percent, 1);
    // 1 % of 200 would be 2, so fillWidth raises it to minimumFill, while 50 % of 200 gives the
    // plain 100.
    EXPECT_DOUBLE_EQ(fillWidth(200, rows[1].percent), minimumFill) << "1 % of 200 is below the minimum";
    EXPECT_DOUBLE_EQ(fillWidth(200, rows[2].percent), 100);
    EXPECT_EQ(rows[2].tooltip, Format::rpm(3000) + ", " + Format::percent(50));
}

TEST_F(MenuBarContentTest, BuiltInsFirstThenCustomWithOneActiveRow) {
    // The first built-in serves as a base and becomes a custom profile with a new id and name.
    Profile quiet = BuiltInProfiles::all().front();
    quiet.id = "custom-1";
    quiet.name = "Mine";
    quiet.builtIn = false;
    Profile other = quiet;
    other.id = "custom-0";
    other.name = "Other";
    // The customs are passed as "custom-1" before "custom-0", so the rows keep the given order
    // rather than sorting by id.
    const auto rows = profileRows({quiet, other}, "custom-1");
    const auto& builtIns = BuiltInProfiles::all();
    ASSERT_EQ(rows.size(), builtIns.size() + 2);
    for (std::size_t i = 0; i < builtIns.size(); ++i) EXPECT_EQ(rows[i].id, builtIns[i].id);
    EXPECT_EQ(rows[builtIns.size()].id, "custom-1");
    EXPECT_EQ(rows[builtIns.size()].name, "Mine");
    EXPECT_EQ(rows[builtIns.size() + 1].id, "custom-0");
    // Exactly one row may be active: the one whose id matches the active id given.
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r.active; }), 1);
    EXPECT_TRUE(rows[builtIns.size()].active);
}

}  // namespace
}  // namespace morvane

namespace morvane {
namespace {

TEST(MenuBarInstallButton, OnlyForStatesThatNeedTheInstallerAndOffWhileItRuns) {
    using MenuBarContent::InstallButton;
    using MenuBarContent::installButton;
    // The unknown and ready states get no button. Missing, outdated and failed each get one,
    // enabled only while no installer runs (second argument false).
    EXPECT_EQ(installButton(HelperState::unknown(), false), std::nullopt);
    EXPECT_EQ(installButton(HelperState::ready(), false), std::nullopt);
    for (const auto& state : {HelperState::missing(), HelperState::outdated("1"), HelperState::failed("gone")}) {
        EXPECT_EQ(installButton(state, false), InstallButton{true}) << state.description();
        EXPECT_EQ(installButton(state, true), InstallButton{false}) << state.description();
    }
}

}  // namespace
}  // namespace morvane
