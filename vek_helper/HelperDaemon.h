#pragma once
// The process around the fan controller: the client requirement, the
// controller, the listener, the signal and sleep hooks and the tick timer, all
// on the main queue.

#include <vector>

namespace vek {

namespace HelperDaemon {

// Starts everything in order and serves until a termination signal (exit
// status 0); a failure before serving gives exit status 1. The caller has checked root.
int run();

// The signals that stop the helper as SIGTERM does: every fan is given back,
// then the process exits with status 0.
std::vector<int> terminationSignals();

}  // namespace HelperDaemon

}  // namespace vek
