#include "MorvaneFanControl/screens/modes/Bench.h"

#include <cstdio>

// The benchmarks are not part of this build yet; each entry says so on
// standard error, so that a run of the mode is never mistaken for a result.
namespace morvane::Bench {

void reads() { std::fputs("bench: the reading benchmark is not built yet\n", stderr); }
void refreshes() { std::fputs("bench: the redraw benchmark is not built yet\n", stderr); }
void loop(double) { std::fputs("bench: the benchmark loop is not built yet\n", stderr); }

}  // namespace morvane::Bench
