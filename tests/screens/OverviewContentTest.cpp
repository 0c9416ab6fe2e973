#include <gtest/gtest.h>

#include <QDateTime>
#include <chrono>
#include <limits>
#include <vector>

#include "MorvaneFanControl/screens/overview/OverviewContent.h"
#include "Quellis/l10n/L10n.h"

namespace morvane::overview {
namespace {

// Worked: with 1200–4800 rpm, 3000 rpm lies at (3000−1200)/3600 = 50 %.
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
    // 42.5 is expected to show as 43.
    EXPECT_EQ(commandText(FanCommand::percent(42.5)), "Fans at 43\u00A0%");
}

TEST(OverviewContent, TheCommandLineSaysWhoHasTheFans) {
    L10n::set("en");
    // Noon on a fixed day gives "later", 90 s on, a fixed instant. laterLocal formats that instant
    // in local time, as the code under test is expected to.
    const Date now = std::chrono::sys_days{std::chrono::year{2026} / 3 / 1} + std::chrono::hours(12);
    const Date later = now + std::chrono::seconds(90);
    const std::string laterLocal =
        QDateTime::fromSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::seconds>(later.time_since_epoch()).count())
            .toString("HH:mm")
            .toStdString();
    struct Case {
        FanCommand command;
        FanHolder holder;
        std::string text;
    };
    const FanCommand max = FanCommand::percent(100);
    const auto holder = [&](bool readable, bool ready, std::optional<Date> fuse) {
        FanHolder h;
        h.readable = readable;
        h.helperReady = ready;
        h.fuseUntil = fuse;
        h.now = now;
        return h;
    };
    const std::string fuse = "The fuse gave the fans to macOS until " + laterLocal;
    // Order of precedence: an unreadable SMC wins over everything. A fuse still in the future
    // gives the fans to macOS whether or not the helper is ready, while a fuse already past is
    // ignored. Without a fuse, a percent command needs a ready helper, or else macOS holds the
    // fans. A system command never mentions the helper.
    for (const auto& c : std::vector<Case>{
             {max, holder(true, true, std::nullopt), "Fans at 100\u00A0%"},
             {max, holder(true, false, std::nullopt), "Fans controlled by macOS: the helper is not connected"},
             {max, holder(true, true, later), fuse},
             {max, holder(true, false, later), fuse},
             {max, holder(true, true, now - std::chrono::seconds(1)), "Fans at 100\u00A0%"},
             {max, holder(false, true, std::nullopt), "Fan state unknown: the SMC cannot be read"},
             {FanCommand::system(), holder(true, false, std::nullopt), "Fans controlled by macOS"},
             {FanCommand::system(), holder(false, true, std::nullopt), "Fan state unknown: the SMC cannot be read"},
         }) {
        EXPECT_EQ(commandText(c.command, c.holder), c.text);
    }
}

TEST(OverviewContent, AFanThatCannotBeReadShowsNoSpeed) {
    L10n::set("en");
    const double unknown = std::numeric_limits<double>::quiet_NaN();
    // NaN in every field shows a dash for the speed and a dash at each end of the range.
    const auto row = fanRow(fan(unknown, unknown, unknown), 2);
    EXPECT_EQ(row.speed, "-");
    EXPECT_EQ(row.range, "-–-\u00A0rpm");
}

TEST(OverviewContent, FanSpeedIsStoppedBelowOneRpmElseTheShareOfTheRange) {
    L10n::set("en");
    // Below 1 rpm a fan counts as stopped; otherwise the speed is its share of the range, clamped
    // at both ends. 1200 rpm gives 0 %, and 6000 rpm, above the 4800 maximum, still gives 100 %.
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
    // Both ends are cut down rather than rounded: 1200.7 shows as 1200 and 4999.9 as 4999.
    EXPECT_EQ(fanRow(fan(2000, 1200.7, 4999.9), 1).range, "1200–4999\u00A0rpm");
}

TEST(OverviewContent, RowNamesTheFanByTheMachinesCountAndCarriesManual) {
    L10n::set("en");
    FanState right = fan(2000);
    right.index = 1;
    right.manual = true;
    const FanRowText row = fanRow(right, 2);
    // The name depends on the machine's fan count, so index 1 is named differently with 2 fans
    // than with 1.
    EXPECT_EQ(row.name, right.name(2));
    EXPECT_NE(row.name, right.name(1));
    EXPECT_TRUE(row.manual);
}

}  // namespace
}  // namespace morvane::overview
