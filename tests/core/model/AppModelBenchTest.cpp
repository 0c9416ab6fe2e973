// The benchmark modes' synthetic data goes only into a preview model.

#include <gtest/gtest.h>

#include "ModelWorld.h"
#include "MorvaneFanControl/core/model/BenchSeries.h"

namespace morvane::modeltest {
namespace {

// A preview model, made with true as its first argument, accepts the synthetic series, and each
// bench tick is announced through willChange.
TEST(AppModelBench, APreviewModelTakesTheSeriesAndAnnouncesEachStep) {
    ModelWorld world;
    AppModel model(true, world.services());
    int announced = 0;
    QObject::connect(&model, &AppModel::willChange, [&] { ++announced; });

    model.benchFill(600);
    EXPECT_EQ(model.history(), BenchSeries::fill(600, world.clock.now()));
    // The counter is reset so that only what benchTick(1) announces is counted, not what benchFill
    // announced.
    announced = 0;
    const auto readings = model.snapshot().readings.size();
    // One step adds a point dated now while the history stays at 600, so the oldest point must go.
    // The snapshot keeps its number of readings, and the fan takes the value BenchSeries gives
    // plus 20.
    model.benchTick(1);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(model.history().size(), 600u);
    EXPECT_EQ(model.history().back().date, world.clock.now());
    EXPECT_EQ(model.snapshot().date, world.clock.now());
    EXPECT_EQ(model.snapshot().readings.size(), readings);
    EXPECT_EQ(model.fans()[1].rpm, BenchSeries::rpm(1) + 20);
}

// A model that is not a preview ignores both bench calls completely: history and fans are
// unchanged, and willChange is never emitted.
TEST(AppModelBench, AModelThatIsNoPreviewIsLeftAlone) {
    ModelWorld world;
    AppModel model(false, world.services());
    const auto history = model.history();
    const auto fans = model.fans();
    int announced = 0;
    QObject::connect(&model, &AppModel::willChange, [&] { ++announced; });
    model.benchFill(600);
    model.benchTick(3);
    EXPECT_EQ(model.history(), history);
    EXPECT_EQ(model.fans(), fans);
    EXPECT_EQ(announced, 0);
}

}  // namespace
}  // namespace morvane::modeltest
