#pragma once
// The benchmark modes: the cost of one reading of all fans and sensors, the
// cost of redrawing the overview, and a loop that keeps the overview updating.
#include <functional>
#include <optional>

#include "MorvaneFanControl/screens/modes/ModeLines.h"
#include "Quellis/support/Clock.h"

class QWidget;

namespace morvane::Bench {

// The process's CPU time so far, user plus system, in seconds.
double cpuSeconds();

// Prints the reading benchmark: two lines, or one when there is no SMC.
void reads();
// Prints the redraw benchmark (two lines).
void refreshes();
// Keeps the overview updating with synthetic data for the given seconds.
void loop(double seconds);
// The instant a loop of seconds that starts at now ends: now for none (zero,
// negative, not a number); the clock's last instant for a span it cannot count.
Date loopEnd(Date now, double seconds);

// Renders view at 1100 × 1000 off screen in rounds: each round first calls
// tick with its number (when set), turns the event loop for 10 ms, lays out
// and paints what is pending, and in some rounds draws into a bitmap. After
// 5 warm-up rounds it measures 40 rounds without and 40 with the bitmap and
// gives the CPU milliseconds per round. With until it instead goes on without
// the bitmap while the clock is before until, and gives zeros.
ModeLines::Refresh measure(QWidget& view, const std::function<void(int round)>& tick, std::optional<Date> until,
                           const Clock& clock = Clock::system());

}  // namespace morvane::Bench
