#include <gtest/gtest.h>

#include "MorvaneFanControl/screens/overview/OverviewContent.h"
#include "Quellis/l10n/L10n.h"

namespace morvane::overview {
namespace {

FanState fan(double rpm, double minimum = 1200, double maximum = 4800) {
    FanState state;
    state.rpm = rpm;
    state.minimum = minimum;
    state.maximum = maximum;
    return state;
}

TEST(OverviewContent, CommandTextNamesMacOSOrTheShare) {
    L10n::set("en");
    EXPECT_EQ(commandText(FanCommand::system()), "Fans controlled by macOS");
    EXPECT_EQ(commandText(FanCommand::percent(42.5)), "Fans at 43\u00A0%");
}

TEST(OverviewContent, FanSpeedIsStoppedBelowOneRpmElseTheShareOfTheRange) {
    L10n::set("en");
    struct Case {
        double rpm;
        std::string speed;
    } cases[] = {{0, "Stopped"},
                 {0.5, "Stopped"},
                 {1200, "0\u00A0% of range"},
                 {3000, "50\u00A0% of range"},
                 {6000, "100\u00A0% of range"}};
    for (const auto& c : cases) EXPECT_EQ(fanRow(fan(c.rpm), 1).speed, c.speed) << c.rpm;
}

TEST(OverviewContent, RangeDropsTheFractions) {
    L10n::set("en");
    EXPECT_EQ(fanRow(fan(2000, 1200.7, 4999.9), 1).range, "1200–4999\u00A0rpm");
}

TEST(OverviewContent, RowNamesTheFanByTheMachinesCountAndCarriesManual) {
    L10n::set("en");
    FanState right = fan(2000);
    right.index = 1;
    right.manual = true;
    const FanRowText row = fanRow(right, 2);
    EXPECT_EQ(row.name, right.name(2));
    EXPECT_NE(row.name, right.name(1));
    EXPECT_TRUE(row.manual);
}

}  // namespace
}  // namespace morvane::overview
