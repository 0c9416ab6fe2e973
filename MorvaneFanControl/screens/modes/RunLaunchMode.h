#pragma once
// Runs one command-line mode to its end and gives the exit status for the
// caller to end the process with: 0, or 1 when screenshots failed.
#include "MorvaneFanControl/screens/modes/LaunchMode.h"

namespace morvane::LaunchModes {

int run(const LaunchMode& mode);

}  // namespace morvane::LaunchModes
