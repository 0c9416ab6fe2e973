// A temperature tile too narrow for its title on one line gives it a second
// line (and grows to hold it) instead of shortening it.

#include <gtest/gtest.h>

#include "MorvaneFanControl/ui/kit/TemperatureTile.h"
#include "tests/ui/KitTestSupport.h"

namespace morvane {
namespace {

TEST(TemperatureTileTitle, ALongTitleTakesASecondLineWhereOneIsTooShort) {
    kittest::useBundle();
    L10n::set("ru");
    TemperatureTile tile(SensorGroup::soc, 66);  // "Система на кристалле"
    EXPECT_TRUE(tile.hasHeightForWidth());
    const int oneLine = tile.heightForWidth(600);
    EXPECT_EQ(oneLine, tile.sizeHint().height());
    EXPECT_GT(tile.heightForWidth(150), oneLine);
    // A short title stays on one line at the same width.
    L10n::set("en");
    TemperatureTile ssd(SensorGroup::ssd, 41);
    EXPECT_EQ(ssd.heightForWidth(150), ssd.heightForWidth(600));
}

}  // namespace
}  // namespace morvane
