#pragma once
// The history the overview's chart shows: the last ten minutes, thinned to
// one sample in each of 200 buckets.

#include <vector>

#include "MorvaneFanControl/core/model/HistoryPoint.h"
#include "MorvaneFanControl/ui/charts/HistoryChartContent.h"

namespace morvane::ShownHistory {

inline constexpr double windowSeconds = 600;
inline constexpr int buckets = 200;

inline std::vector<HistoryPoint> of(const std::vector<HistoryPoint>& history) {
    return history::thin(history, windowSeconds, buckets);
}

}  // namespace morvane::ShownHistory
