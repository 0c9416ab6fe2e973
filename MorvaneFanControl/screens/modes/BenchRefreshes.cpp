#include <cstdio>

#include "MorvaneFanControl/screens/modes/Bench.h"

// The redraw benchmark and the loop measure the overview, which is not part
// of this build yet; each says so on standard error, so that a run is never
// mistaken for a result.
namespace morvane::Bench {

void refreshes() { std::fputs("bench: the redraw benchmark is not built yet\n", stderr); }
void loop(double) { std::fputs("bench: the benchmark loop is not built yet\n", stderr); }

}  // namespace morvane::Bench
