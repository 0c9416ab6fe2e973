#include <gtest/gtest.h>

#include "MorvaneFanControl/screens/common/AdaptiveGrid.h"

namespace morvane {
namespace {

TEST(AdaptiveGrid, ColumnsGrowInStepsOfTheMinimumPlusSpacing) {
    struct Case {
        int width, columns;
    } cases[] = {{100, 1}, {190, 1}, {389, 1}, {390, 2}, {589, 2}, {590, 3}};
    for (const auto& c : cases) EXPECT_EQ(AdaptiveGrid::columnCount(c.width, 190, 10), c.columns) << c.width;
}

}  // namespace
}  // namespace morvane
