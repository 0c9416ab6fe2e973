#pragma once
// Runs one command-line mode to its end; the caller then exits with status 0.
#include "MorvaneFanControl/screens/modes/LaunchMode.h"

namespace morvane::LaunchModes {

void run(const LaunchMode& mode);

}  // namespace morvane::LaunchModes
