/*
 * Feeds a preview model synthetic data: benchFill publishes a generated history, and benchTick
 * runs one BenchSeries step on the model's own fans, snapshot and history.
 */
#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/core/model/BenchSeries.h"

namespace morvane {

void AppModel::benchFill(std::int64_t points) {
    if (!preview_) return;
    publish(history_, BenchSeries::fill(points, now()));
}

void AppModel::benchTick(std::int64_t i) {
    if (!preview_) return;
    emit willChange();
    // While moved out the members are empty; all three are restored before changed is emitted.
    BenchSeries::State state{std::move(fans_), std::move(snapshot_), std::move(history_)};
    BenchSeries::step(state, i, now());
    fans_ = std::move(state.fans);
    snapshot_ = std::move(state.snapshot);
    history_ = std::move(state.history);
    emit changed();
}

}  // namespace morvane
