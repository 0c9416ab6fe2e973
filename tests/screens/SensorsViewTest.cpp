#include <gtest/gtest.h>

#include "MorvaneFanControl/screens/common/AdaptiveGrid.h"
#include "MorvaneFanControl/screens/sensors/SensorsView.h"
#include "tests/screens/ScreenWorld.h"

namespace morvane {
namespace {

using screentest::find;
using screentest::shown;
using screentest::text;

TEST(SensorsView, OneCardPerGroupInOrderHottestReadingFirst) {
    screentest::ScreenWorld world(true);
    SensorsView view(*world.model);
    EXPECT_EQ(text(view, "sensors.title"), "Sensors");
    EXPECT_FALSE(shown(view, "sensors.none"));
    std::vector<std::string> groups;
    for (QWidget* card : find(view, "sensors.cards")->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        groups.push_back(card->objectName().toStdString());
    EXPECT_EQ(groups, (std::vector<std::string>{"sensors.group.cpu", "sensors.group.gpu", "sensors.group.soc",
                                                "sensors.group.ssd", "sensors.group.battery", "sensors.group.wifi",
                                                "sensors.group.chassis"}));
    auto* cpu = find(view, "sensors.group.cpu");
    EXPECT_EQ(text(*cpu, "sensors.group.value"), "71 °C");
    auto* grid = find<AdaptiveGrid>(*cpu, "sensors.group.grid");
    ASSERT_EQ(grid->items().size(), 3u);
    EXPECT_EQ(grid->items()[0]->objectName(), "sensors.reading.Tp1h");
    EXPECT_EQ(text(*grid->items()[0], "sensors.reading.value"), "71.4 °C");
    EXPECT_EQ(grid->items()[2]->objectName(), "sensors.reading.Te05");
    // The tooltip names the source and shows two decimals.
    auto* soc = find(view, "sensors.reading.PMU tdie3");
    EXPECT_NE(soc->toolTip().indexOf(" · HID PMU tdie3: 66.00 °C"), -1) << soc->toolTip().toStdString();
}

TEST(SensorsView, WithoutReadingsOnlyTheTitleHintAndNoneCard) {
    screentest::ScreenWorld world;
    SensorsView view(*world.model);
    EXPECT_TRUE(shown(view, "sensors.none"));
    EXPECT_TRUE(find(view, "sensors.cards")->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).empty());
}

TEST(SensorsView, NarrowGridsShowOneTilePerRowWiderOnesMore) {
    AdaptiveGrid grid(190, 10, 6);
    for (int i = 0; i < 4; ++i) grid.addItem(new QWidget);
    grid.show();
    grid.resize(300, 100);
    EXPECT_EQ(grid.columns(), 1);
    grid.resize(600, 100);
    EXPECT_EQ(grid.columns(), 3);
}

}  // namespace
}  // namespace morvane
