#pragma once

namespace vek {

// The process around the fan controller: the client requirement, the
// controller, the listener, the signal and sleep hooks and the tick timer, all
// on the main queue.

namespace HelperDaemon {

// Starts everything in order and serves until SIGTERM or SIGINT (exit status
// 0); a failure before serving gives exit status 1. The caller has checked root.
int run();

}  // namespace HelperDaemon

}  // namespace vek
