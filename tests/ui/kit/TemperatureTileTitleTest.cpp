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
    TemperatureTile tile(SensorGroup::hottest, 66);  // "Самый горячий"
    EXPECT_TRUE(tile.hasHeightForWidth());
    const int oneLine = tile.heightForWidth(600);
    EXPECT_EQ(oneLine, tile.sizeHint().height());
    EXPECT_GT(tile.heightForWidth(100), oneLine);
    // A short title stays on one line at the same width.
    L10n::set("en");
    TemperatureTile ssd(SensorGroup::ssd, 41);
    EXPECT_EQ(ssd.heightForWidth(100), ssd.heightForWidth(600));
}

// A tile keeps its title's lines between drawings; once its width or its
// language changed it draws as a new tile would.
TEST(TemperatureTileTitle, ATileDrawsItsTitleAnewAfterItsWidthOrLanguageChanged) {
    kittest::useBundle();
    L10n::set("ru");
    TemperatureTile tile(SensorGroup::hottest, 66);
    kittest::render(tile, {600, 120});
    struct Step {
        const char* name;
        const char* language;
        QSize size;
    };
    for (const Step& step :
         {Step{"narrower", "ru", {100, 120}}, Step{"wider", "ru", {600, 120}},
          Step{"another language", "de", {600, 120}}, Step{"too narrow for its title", "de", {70, 120}}}) {
        L10n::set(step.language);
        const QImage drawn = kittest::render(tile, step.size);
        TemperatureTile fresh(SensorGroup::hottest, 66);
        EXPECT_EQ(drawn, kittest::render(fresh, step.size)) << step.name;
    }
    L10n::set("en");
}

}  // namespace
}  // namespace morvane
