#pragma once
// One sample of the temperature and fan-speed history: the snapshot's date,
// its hottest, cpu and gpu temperatures where it had them, and the mean speed
// of all fans.

#include <optional>

#include "Quellis/support/Date.h"

namespace morvane {

struct HistoryPoint {
    Date date;
    std::optional<double> hottest;
    std::optional<double> cpu;
    std::optional<double> gpu;
    double rpm = 0;

    friend bool operator==(const HistoryPoint&, const HistoryPoint&) = default;
};

}  // namespace morvane
