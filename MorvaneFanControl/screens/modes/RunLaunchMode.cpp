/*
 * Runs a parsed launch mode and gives the process exit status; std::visit dispatches on the
 * variant through lambdas merged by Overloaded.
 */
#include "MorvaneFanControl/screens/modes/RunLaunchMode.h"

#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/modes/Bench.h"
#include "MorvaneFanControl/screens/modes/Snapshots.h"

namespace morvane::LaunchModes {
namespace {

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

}  // namespace

int run(const LaunchMode& mode) {
    // Only the screenshot mode can fail, giving 1; both benchmark modes give 0, even when no SMC
    // is present.
    return std::visit(Overloaded{
                          [](const SnapshotsMode& snapshots) { return Snapshots::run(snapshots.folder) ? 0 : 1; },
                          [](const BenchMode&) {
                              // Fonts are registered before the reading and redraw benchmarks run.
                              Theme::registerFonts();
                              Bench::reads();
                              Bench::refreshes();
                              return 0;
                          },
                          [](const BenchLoopMode& loop) {
                              Bench::loop(loop.seconds);
                              return 0;
                          },
                      },
                      mode);
}

}  // namespace morvane::LaunchModes
