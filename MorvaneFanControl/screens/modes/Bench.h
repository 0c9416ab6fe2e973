#pragma once
// The benchmark modes: the cost of one reading of all fans and sensors, the
// cost of redrawing the overview, and a loop that keeps the overview updating.
namespace morvane::Bench {

// Prints the reading benchmark.
void reads();
// Prints the redraw benchmark.
void refreshes();
// Keeps the overview updating with synthetic data for the given seconds.
void loop(double seconds);

}  // namespace morvane::Bench
