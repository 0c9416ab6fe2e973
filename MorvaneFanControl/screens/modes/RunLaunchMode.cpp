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

void run(const LaunchMode& mode) {
    std::visit(Overloaded{
                   [](const SnapshotsMode& snapshots) { Snapshots::run(snapshots.folder); },
                   [](const BenchMode&) {
                       Theme::registerFonts();
                       Bench::reads();
                       Bench::refreshes();
                   },
                   [](const BenchLoopMode& loop) { Bench::loop(loop.seconds); },
               },
               mode);
}

}  // namespace morvane::LaunchModes
